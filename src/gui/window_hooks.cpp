#include "gui/orlim_window.h"
void gui::OrlimWindow::handle_command(const core::Json&) {}
void gui::OrlimWindow::refresh_telegram_status() {}
void gui::OrlimWindow::notify_telegram(const std::string&, const core::Json&, const core::Json&) {}
void gui::OrlimWindow::on_update_event(const QString&, const core::Json&) {}
void gui::OrlimWindow::finish_update() {}
void gui::OrlimWindow::cancel_update() {}
