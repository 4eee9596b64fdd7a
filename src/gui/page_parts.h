#pragma once
// Pieces several pages share: the vertically scrolling page body and the tip frame.
#include <QString>

class QLabel;
class QScrollArea;
class QFrame;
class QVBoxLayout;
class QWidget;

namespace gui {

// The body of every scrolling page: a scroll area that resizes `body` to its width and never
// scrolls sideways, with the body named "scrollBody" and the viewport "scrollViewport". A rebuild
// keeps the scroll position of the page's first such area (kept_scroll).
QScrollArea* scroll_page(QWidget* body);

// The same over a new body whose vertical layout is returned in `column`, with margins left 0,
// top 0, right 8, bottom `bottom` and spacing 7.
QScrollArea* scroll_page(QVBoxLayout*& column, int bottom);

// The frame named "hint": `icon` at the top left, then `text` word-wrapped over the rest.
QFrame* tip_frame(QLabel* icon, QLabel* text);

}  // namespace gui
