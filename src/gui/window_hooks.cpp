#include "gui/orlim_window.h"
namespace gui {
void OrlimWindow::update_action() {}
void OrlimWindow::refresh_update_ui() {}
}  // namespace gui
