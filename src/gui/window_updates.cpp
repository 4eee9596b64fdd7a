// The window's update operations: each hands over to the update controller, which keeps the update
// state. A step that cannot start ends as an update error, as a failed
// step does.
#include "gui/orlim_window.h"
#include "gui/update_controller.h"

namespace gui {

void OrlimWindow::silent_update_check() { update_controller->silent_check(); }

void OrlimWindow::check_updates() { update_controller->check(); }

void OrlimWindow::install_update() { update_controller->download(); }

void OrlimWindow::apply_update() { update_controller->install_request(); }

void OrlimWindow::finish_update() { update_controller->start_installer(); }

void OrlimWindow::cancel_update() { update_controller->cancel(); }

void OrlimWindow::update_action() { update_controller->button_action(); }

void OrlimWindow::refresh_update_ui() { update_controller->refresh_card(); }

void OrlimWindow::on_update_event(const QString& name, const core::Json& data) {
  update_controller->on_event(name, data);
}

}  // namespace gui
