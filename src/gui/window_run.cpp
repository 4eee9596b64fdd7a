// Starting and stopping runs: the run configuration a new worker receives, the user's toggle and
// the one road by which a worker is started.
#include <QString>

#include "app/desktop_stats.h"
#include "app/profile_store.h"
#include "app/worker_control.h"
#include "core/clock.h"
#include "core/json.h"
#include "core/pyjson.h"
#include "gui/events.h"
#include "gui/length_value.h"
#include "gui/orlim_window.h"
#include "gui/update_controller.h"
#include "tasks/rod_catalogue.h"
#include "telegram/bot_client.h"

namespace gui {

namespace {

bool observe_alerts(const telegram::BotClient* bot) {
  if (bot == nullptr) return false;
  const core::Json settings = bot->config();
  if (!core::json_truthy_or(settings, "enabled", false)) return false;
  const core::Json alerts = core::json_member_or_null(settings, "alerts");
  return core::json_truthy_or(alerts, "fish_loss", false) || core::json_truthy_or(alerts, "missing_gear", false);
}

}  // namespace

core::Json OrlimWindow::configuration() const {
  core::Json config = app::ENGINE_CONFIG();
  if (const core::Json* value = core::json_find(prefs, "auto_cast")) config["auto_cast"] = *value;
  if (const core::Json* value = core::json_find(prefs, "fish_size")) config["fish_size"] = *value;
  config["toggle_hotkey"] = hotkey;
  config["line_lock_meters"] =
      core::json_truthy_or(prefs, "lock_on", false) ? lock_length(core::json_member_or_null(prefs, "length")) : 0.0;
  config["rod_profile"] = tasks::profile(core::json_member_or_null(prefs, "rod_profile")).to_json();
  config["observe_fishing_alerts"] = observe_alerts(telegram.get());
  config["auto_decline"] = core::json_is_true_or(prefs, "auto_decline", true);
  config["scene_guard"] = core::json_is_true_or(prefs, "scene_guard", true);
  config["trap_enabled"] = core::json_is_true_or(prefs, "trap_enabled", false);
  config["bag"] = core::Json{{"enabled", core::json_is_true_or(prefs, "bag_transfer", false)}};
  config["needs"] = core::Json{{"enabled", core::json_is_true_or(prefs, "auto_needs", false)}};
  return config;
}

void OrlimWindow::toggle() {
  want_running = !want_running;
  if (!want_running) {
    state = worker->running() ? "stopping" : "ready";
    worker->stop("hotkey");
    run_page_handler("statistics", [this] { stats->active(false); });
    return;
  }
  // A worker that is still stopping starts the next one when it has exited.
  if (worker->running()) return;
  start_if_requested();
}

void OrlimWindow::start_if_requested() {
  if (closing || update_controller->state().stage == "installing") {
    want_running = false;
    return;
  }
  if (!want_running || worker->running()) return;
  if (!control_foreground()) {
    want_running = false;
    state = "paused";
    return;
  }
  const core::Json config = configuration();
  // The stored choice goes to the worker as it is; the worker refuses anything but "keep" and
  // "release". A value that is no text goes in its JSON text form, which the worker refuses the
  // same way, rather than being read as "keep".
  const core::Json* stored_action = core::json_find(prefs, "fish_action");
  const std::string fish_action = stored_action == nullptr       ? "keep"
                                  : stored_action->is_string() ? stored_action->get<std::string>()
                                                               : core::dumps(*stored_action);
  // A failed spawn posts "worker_error" from inside start, so its handler has already run when
  // start returns. A start that throws (no listening socket, no program file) counts as one.
  bool started = false;
  bool threw = true;
  run_page_handler("worker start", [&] {
    started = worker->start(config, fish_action);
    threw = false;
  });
  if (threw) emit("worker_error", core::Json{{"code", "engine_error"}});
  if (!started) return;
  error.clear();
  equipment_message.clear();
  state = "waiting";
  run_page_handler("statistics", [this] { stats->active(true); });
  progress_at = services_.clock->now();
  stuck_sent = false;
  render();
}

}  // namespace gui
