#pragma once
// Pieces several pages share: the vertically scrolling page body and the tip frame.
#include <QString>

class QLabel;
class QScrollArea;
class QFrame;
class QVBoxLayout;

namespace gui {

// A scroll area that resizes its content and never scrolls sideways; the content ("scrollBody",
// viewport "scrollViewport") gets the vertical layout returned in `column`, with margins left 0,
// top 0, right 8, bottom `bottom` and spacing 7.
QScrollArea* scroll_page(QVBoxLayout*& column, int bottom);

// The frame named "hint": `icon` at the top left, then `text` word-wrapped over the rest.
QFrame* tip_frame(QLabel* icon, QLabel* text);

}  // namespace gui
