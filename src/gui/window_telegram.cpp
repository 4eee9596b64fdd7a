// The window's side of the user's bot: the owner's commands, the alert notices, which alerts the
// worker must watch for, and the view of the window the commands act on.
#include <exception>

#include "app/desktop_stats.h"
#include "app/worker_control.h"
#include "core/errors.h"
#include "core/log.h"
#include "gui/orlim_window.h"
#include "gui/telegram_page.h"
#include "gui/update_controller.h"
#include "tasks/rod_catalogue.h"
#include "telegram/bot_client.h"
#include "telegram/telegram_commands.h"

namespace gui {

void OrlimWindow::handle_command(const core::Json& data) {
  try {
    telegram::handle_command(*this, data, [this] { return game_foreground(); });
  } catch (...) {
    log_handler_failure("telegram command");
  }
}

void OrlimWindow::refresh_telegram_status() { telegram_page::refresh_status(*this); }

void OrlimWindow::notify_telegram(const std::string& kind, const core::Json& part, const core::Json& reason) {
  try {
    telegram::notify(*this, kind, part, reason);
  } catch (...) {
    log_handler_failure("telegram notice");
  }
}

std::string OrlimWindow::telegram_item_name(const std::string& part) const {
  const auto which = tasks::part_from_name(part);
  if (!which) return {};
  const core::Json* stored = core::json_find(prefs, "rod_profile");
  return tasks::profile(stored != nullptr ? *stored : core::Json()).item(*which);
}

void OrlimWindow::sync_telegram_observation() {
  if (!telegram || !worker) return;
  const core::Json settings = telegram->config();
  const core::Json* alerts = core::json_find(settings, "alerts");
  const bool observe = core::json_is_true(settings, "enabled") && alerts != nullptr &&
                       (core::json_is_true(*alerts, "fish_loss") || core::json_is_true(*alerts, "missing_gear"));
  try {
    worker->send(core::Json{{"command", "observe_alerts"}, {"enabled", observe}});
  } catch (...) {
    // A channel breaking at this moment loses the command; the next start carries the value.
    log_handler_failure("observe_alerts");
  }
}

void OrlimWindow::log_handler_failure(const char* what) const {
  if (services_.log == nullptr) return;
  services_.log->log(core::LogLevel::error, "%s failed", {std::string(what)}, core::describe(std::current_exception()));
}

std::string OrlimWindow::language() const { return lang; }

bool OrlimWindow::is_closing() const { return closing.load(); }

std::string OrlimWindow::update_stage() const { return update_controller->state().stage; }

std::string OrlimWindow::run_state() const { return state; }

void OrlimWindow::set_run_state(const std::string& next) { state = next; }

void OrlimWindow::set_want_running(bool wanted) { want_running = wanted; }

bool OrlimWindow::worker_running() const { return worker && worker->running(); }

void OrlimWindow::stop_worker(const std::string& source) {
  if (worker) worker->stop(source);
}

core::Json OrlimWindow::counters(bool total) const { return stats->values(total); }

core::Json OrlimWindow::trophy_list() const { return stats->trophies(); }

void OrlimWindow::count_fishing_time(bool counting) { stats->active(counting); }

void OrlimWindow::request_start() { start_if_requested(); }

std::string OrlimWindow::word(std::string_view key) const { return t(key).toStdString(); }

std::string OrlimWindow::item_name(const std::string& part) const { return telegram_item_name(part); }

telegram::BotClient* OrlimWindow::bot() const { return telegram.get(); }

}  // namespace gui
