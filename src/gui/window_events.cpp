// The one handler of every window event: the hotkey, the bot's reports, the worker's events, its
// failure and exit, and the update steps' results. Runs on the GUI thread only.
#include <array>
#include <string_view>

#include <QLabel>

#include "app/desktop_stats.h"
#include "app/python_text.h"
#include "app/worker_control.h"
#include "core/clock.h"
#include "core/json.h"
#include "core/log.h"
#include "core/pynum.h"
#include "gui/orlim_window.h"
#include "gui/update_controller.h"
#include "tasks/equipment_reasons.h"
#include "tasks/rod_catalogue.h"

namespace gui {

namespace {

struct NoteKey {
  std::string_view reason;
  std::string_view text_key;
};
// Notes of the bag events by their reason.
constexpr std::array<NoteKey, 2> kBagNotes{
    {{"backpack_full_continue", "bag_heavy"}, {"backpack_full_try_once", "bag_try_once"}}};
constexpr std::array<NoteKey, 2> kBagFullNotes{{{"no_backpack", "bag_missing"}, {"inventory_full", "inventory_full"}}};
// "bag" events after which the note stays as it was.
constexpr std::array<std::string_view, 3> kBagQuietEvents{"rod_back", "backpack_heavy", "backpack_try_once"};
// Reasons of an equipment stop that mean gear is missing, not that something broke.
constexpr std::array<std::string_view, 3> kMissingGearReasons{
    tasks::kReasonNoStock, tasks::kReasonConfiguredItemUnavailable, tasks::kReasonReplacementDisabled};
// Phases that are fishing progress for the stall watch.
constexpr std::array<std::string_view, 3> kProgressPhases{"hook", "reel", "cast_power"};
constexpr std::array<std::string_view, 5> kUpdateEvents{"update_result", "update_error", "update_progress",
                                                        "update_downloaded", "update_install_ready"};

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& values, std::string_view value) {
  for (std::string_view candidate : values) {
    if (candidate == value) return true;
  }
  return false;
}

template <std::size_t N>
const NoteKey* note_for(const std::array<NoteKey, N>& notes, const core::Json& reason) {
  if (!reason.is_string()) return nullptr;
  for (const NoteKey& note : notes) {
    if (note.reason == reason.get_ref<const std::string&>()) return &note;
  }
  return nullptr;
}

std::string text_of(const core::Json& value) {
  return value.is_string() ? value.get<std::string>() : app::python_str(value);
}

// "<part label>: <reason sentence>", the bare code where there is no sentence.
std::string equipment_note(const std::string& lang, const core::Json& part, const core::Json& reason) {
  std::string label;
  if (part.is_string()) {
    if (const auto which = tasks::part_from_name(part.get_ref<const std::string&>())) {
      label = std::string(tasks::part_label(lang, *which).value_or(""));
    }
  }
  const std::string code = text_of(reason);
  const std::string_view sentence = tasks::reason_text(lang, code);
  return label + ": " + (sentence.empty() ? code : std::string(sentence));
}

}  // namespace

void OrlimWindow::on_event(const QString& name, const core::Json& data) {
  if (closing) return;
  run_page_handler("event", [&] {
    if (name == QLatin1StringView("hotkey")) {
      const core::Json keys = core::json_member_or(data, "keys", core::Json::array());
      if (capture.isNull() && keys == core::json_member_or_null(hotkey, "keys") && control_foreground()) toggle();
    } else if (name == QLatin1StringView("telegram_status")) {
      refresh_telegram_status();
    } else if (name == QLatin1StringView("telegram_command")) {
      handle_command(data);
    } else if (name == QLatin1StringView("worker_event")) {
      const core::Json message = core::json_member_or(data, "message", core::Json::object());
      handle_worker_event(message);
      const core::Json kind = core::json_member_or_null(message, "event");
      if (page == "stats" && (kind == "attempt" || kind == "outcome" || kind == "result")) render();
    } else if (name == QLatin1StringView("worker_error")) {
      want_running = false;
      error = "engine_error";
      state = "ready";
      run_page_handler("statistics", [this] { stats->active(false); });
      notify_telegram("fishing_error");
    } else if (name == QLatin1StringView("worker_exit")) {
      run_page_handler("statistics", [this] { stats->active(false); });
      const bool requested = core::json_truthy_or(data, "requested", false);
      const bool died = core::json_truthy_or(data, "code", false) && !requested;
      state = requested ? "ready" : "paused";
      // A worker that ended abnormally without being asked is shown as failed, not as a pause:
      // the hint then names the engine error until the next start clears it.
      if (died) error = "engine_error";
      if (died) notify_telegram("unknown_error");
      render();
      if (update_controller->state().pending) {
        finish_update();
      } else if (requested && want_running) {
        start_if_requested();
      } else {
        want_running = false;
      }
    } else if (one_of(kUpdateEvents, name.toStdString())) {
      on_update_event(name, data);
    }
  });
}

void OrlimWindow::handle_worker_event(const core::Json& message) {
  const core::Json kind_value = core::json_member_or_null(message, "event");
  const std::string kind = kind_value.is_string() ? kind_value.get<std::string>() : std::string();
  const auto stop_run = [this](const char* source) {
    want_running = false;
    worker->stop(source);
  };
  if (kind == "state") {
    const std::string value = text_of(core::json_member_or_null(message, "state"));
    state = value == "active" || value == "waiting" || value == "paused" ? value : "ready";
    if (value == "paused") {
      stop_run("focus_pause");
      run_page_handler("statistics", [this] { stats->active(false); });
    }
  } else if (kind == "phase") {
    phase = text_of(core::json_member_or(message, "phase", "unknown"));
    stale = core::json_truthy_or(message, "stale", false);
    if (one_of(kProgressPhases, phase)) {
      progress_at = services_.clock->now();
      stuck_sent = false;
    }
  } else if (kind == "scene_change") {
    stop_run("scene_change");
    run_page_handler("statistics", [this] { stats->active(false); });
    state = "paused";
    equipment_message = t("scene_paused").toStdString();
    notify_telegram("scene_change");
  } else if (kind == "offer_declined") {
    notify_telegram("offer_declined");
  } else if (kind == "needs") {
    phase = "needs_work";
    equipment_message = t("needs_" + text_of(core::json_member_or(message, "event_name", ""))).toStdString();
  } else if (kind == "needs_missing") {
    notify_telegram("needs_missing", core::json_member_or_null(message, "need"));
  } else if (kind == "bag") {
    phase = "needs_work";
    if (const NoteKey* note = note_for(kBagNotes, core::json_member_or_null(message, "reason"))) {
      equipment_message = t(note->text_key).toStdString();
    } else if (!one_of(kBagQuietEvents, text_of(core::json_member_or(message, "event_name", "")))) {
      equipment_message = t("bag_working").toStdString();
    }
  } else if (kind == "bag_full") {
    const core::Json reason = core::json_member_or(message, "reason", "backpack_full");
    stop_run("bag_full");
    run_page_handler("statistics", [this] { stats->active(false); });
    state = "paused";
    const NoteKey* note = note_for(kBagFullNotes, reason);
    equipment_message = t(note != nullptr ? note->text_key : "bag_full").toStdString();
    notify_telegram("bag_full", reason);
  } else if (kind == "attempt") {
    run_page_handler("statistics", [this] { stats->add("attempts"); });
  } else if (kind == "outcome") {
    if (core::json_member_or_null(message, "outcome") == "reel_observed") {
      run_page_handler("statistics", [this] { stats->add("transitions"); });
    }
  } else if (kind == "result") {
    run_page_handler("statistics", [this, &message] { stats->record_catch(message); });
  } else if (kind == "fish_loss") {
    notify_telegram("fish_loss");
  } else if (kind == "gear_missing") {
    notify_telegram("missing_gear");
  } else if (kind == "notification_error") {
    notify_telegram("unknown_error");
  } else if (kind == "equipment") {
    phase = "rod_work";
    const core::Json reason = core::json_member_or_null(message, "reason");
    equipment_message =
        core::json_truthy(reason) ? text_of(reason) : text_of(core::json_member_or(message, "event_name", ""));
  } else if (kind == "equipment_error") {
    const core::Json part = core::json_member_or_null(message, "part");
    const core::Json reason = core::json_member_or(message, "reason", "");
    equipment_message = equipment_note(lang, part, reason);
    error = "equipment_error";
    stop_run("equipment_error");
    const bool missing = reason.is_string() && one_of(kMissingGearReasons, reason.get<std::string>());
    notify_telegram(missing ? "missing_gear" : "unknown_error", part, reason);
  } else if (kind == "line") {
    if (page != "main" || !length_note) return;
    const core::Json observation = core::json_member_or(message, "observation", core::Json::object());
    const core::Json current = core::json_member_or_null(observation, "current");
    const core::Json maximum = core::json_member_or_null(observation, "maximum");
    if (!core::json_is_number(current) || !core::json_is_number(maximum)) return;
    length_note->setText(QString::fromStdString(core::format_g(current.get<double>()) + " / " +
                                                core::format_g(maximum.get<double>()) + " ") +
                         t("metres"));
  } else if (kind == "error") {
    want_running = false;
    error = "engine_error";
    worker->stop("engine_error");
    notify_telegram("fishing_error");
  }
}

}  // namespace gui
