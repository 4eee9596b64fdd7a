#include "gui/orlim_window.h"
#include "gui/switch_button.h"

namespace gui {

Switch* OrlimWindow::pref_switch(const std::string&, bool default_value, bool) { return new Switch(default_value, accent()); }
void OrlimWindow::start_if_requested() {}

}  // namespace gui
