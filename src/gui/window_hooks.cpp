#include "gui/orlim_window.h"

namespace gui {

void OrlimWindow::start_if_requested() {}

}  // namespace gui
