#pragma once
// The scroll position of a page across a rebuild of the window.
class QScrollArea;
class QWidget;

namespace gui {

// The vertical position of the first scroll area inside `tree` (0 when it has none).
int scroll_position(const QWidget& tree);

// Scrolls the first scroll area inside `tree` to `position` once its range reaches that far: a new
// page's range grows only as its layout settles.
void restore_scroll_position(QWidget& tree, int position);

}  // namespace gui
