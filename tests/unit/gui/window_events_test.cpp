// The window's event dispatch: sequences of events through `emit` on a running window, and what
// each leaves in the window's state, the worker's stops, the notices, the statistics and renders.
#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QWidget>

#include "app/desktop_stats.h"
#include "gui/update_controller.h"
#include "unit/gui/recording_window.h"

namespace gui {
namespace {

using Events = std::vector<std::pair<std::string, core::Json>>;

core::Json worker_event(core::Json message) { return core::Json{{"message", std::move(message)}}; }

struct Expected {
  std::string state;
  bool want_running;
  std::string error;
  std::string note;
  std::vector<std::string> stops;
  std::vector<std::string> notices;
  bool rendered;
  std::string phase = "unknown";
};

struct Row {
  const char* title;
  std::function<void(RecordingFixture&)> arrange;  // after the run is active
  Events events;
  Expected expected;
};

const Expected kUnchanged{"active", true, "", "", {}, {}, false};

TEST(WindowEvents, SequencesOnARunningWindow) {
  QWidget capture_dialog;
  const auto nothing = [](RecordingFixture&) {};
  // The exit is posted once the worker has been reaped.
  const auto reaped = [](RecordingFixture& fx) { fx.worker->is_running = false; };
  const std::vector<Row> rows{
      {"hotkey with other keys", nothing, {{"hotkey", {{"keys", {17, 90}}}}}, kUnchanged},
      {"hotkey while the capture dialog is open",
       [&](RecordingFixture& fx) { fx.recording->set_capture(&capture_dialog); },
       {{"hotkey", {{"keys", {90}}}}},
       kUnchanged},
      {"hotkey with another program in front",
       [](RecordingFixture& fx) { fx.desktop.set_foreground(fx.kOtherWindow); },
       {{"hotkey", {{"keys", {90}}}}},
       kUnchanged},
      {"hotkey stops the run",
       nothing,
       {{"hotkey", {{"keys", {90}}}}},
       {"stopping", false, "", "", {"hotkey"}, {}, false}},
      {"paused with a stop already pending",
       nothing,
       {{"worker_event", worker_event({{"event", "scene_change"}})},
        {"worker_event", worker_event({{"event", "state"}, {"state", "paused"}})}},
       {"paused",
        false,
        "",
        "Різко змінилася картинка гри — риболовлю призупинено.",
        {"scene_change", "focus_pause"},
        {"scene_change"},
        false}},
      {"a scene change while reeling, then the requested exit",
       reaped,
       {{"worker_event", worker_event({{"event", "phase"}, {"phase", "reel"}})},
        {"worker_event", worker_event({{"event", "scene_change"}})},
        {"worker_exit", {{"code", 0}, {"requested", true}}}},
       {"ready",
        false,
        "",
        "Різко змінилася картинка гри — риболовлю призупинено.",
        {"scene_change"},
        {"scene_change"},
        true,
        "reel"}},
      {"a full bag without a reason",
       nothing,
       {{"worker_event", worker_event({{"event", "bag_full"}})}},
       {"paused",
        false,
        "",
        "Місце повне — перевір інвентар. Риболовлю призупинено.",
        {"bag_full"},
        {"bag_full \"backpack_full\""},
        false}},
      {"a full bag for want of a backpack",
       nothing,
       {{"worker_event", worker_event({{"event", "bag_full"}, {"reason", "no_backpack"}})}},
       {"paused",
        false,
        "",
        "Сумки (рюкзака) немає — місця для риби немає. Риболовлю призупинено.",
        {"bag_full"},
        {"bag_full \"no_backpack\""},
        false}},
      {"a heavy bag event without a reason keeps the note",
       [](RecordingFixture& fx) { fx.recording->equipment_message = "earlier"; },
       {{"worker_event", worker_event({{"event", "bag"}, {"event_name", "backpack_heavy"}})}},
       {"active", true, "", "earlier", {}, {}, false, "needs_work"}},
      {"a bag reason picks its note whatever the event name",
       nothing,
       {{"worker_event",
         worker_event({{"event", "bag"}, {"event_name", "rod_back"}, {"reason", "backpack_full_continue"}})}},
       {"active", true, "", "Рюкзак повний за вагою — кишені звільнено, ловлю далі.", {}, {}, false, "needs_work"}},
      {"a bag event of its own gets the working note",
       nothing,
       {{"worker_event", worker_event({{"event", "bag"}, {"event_name", "transfer"}})}},
       {"active", true, "", "Ховаю вудку (X), перекладаю рибу в рюкзак, беру вудку (5)…", {}, {}, false, "needs_work"}},
      {"a need without a text shows its key",
       nothing,
       {{"worker_event", worker_event({{"event", "needs"}, {"event_name", "sip"}})}},
       {"active", true, "", "needs_sip", {}, {}, false, "needs_work"}},
      {"an equipment note is its reason",
       nothing,
       {{"worker_event", worker_event({{"event", "equipment"}, {"reason", 0}, {"event_name", "swap"}})}},
       {"active", true, "", "swap", {}, {}, false, "rod_work"}},
      {"an unconfirmed outcome on the statistics page",
       [](RecordingFixture& fx) { fx.recording->navigate("stats"); },
       {{"worker_event", worker_event({{"event", "outcome"}, {"outcome", "unconfirmed"}})}},
       {"active", true, "", "", {}, {}, true}},
      {"an attempt on the fishing page", nothing, {{"worker_event", worker_event({{"event", "attempt"}})}}, kUnchanged},
      {"a missing line part in Ukrainian",
       nothing,
       {{"worker_event", worker_event({{"event", "equipment_error"}, {"part", "line"}, {"reason", "no_stock"}})}},
       {"active",
        false,
        "equipment_error",
        "Волосінь: У списку немає доступних предметів.",
        {"equipment_error"},
        {"missing_gear \"line\" \"no_stock\""},
        false}},
      {"an unknown part and reason",
       nothing,
       {{"worker_event", worker_event({{"event", "equipment_error"}, {"part", "rudder"}, {"reason", "jammed"}})}},
       {"active",
        false,
        "equipment_error",
        ": jammed",
        {"equipment_error"},
        {"unknown_error \"rudder\" \"jammed\""},
        false}},
      {"an engine error",
       nothing,
       {{"worker_event", worker_event({{"event", "error"}})}},
       {"active", false, "engine_error", "", {"engine_error"}, {"fishing_error"}, false}},
      {"a failed channel",
       nothing,
       {{"worker_error", {{"code", "engine_error"}}}},
       {"ready", false, "engine_error", "", {}, {"fishing_error"}, false}},
      {"the worker ends by itself",
       reaped,
       {{"worker_exit", {{"code", 0}, {"requested", false}}}},
       {"paused", false, "", "", {}, {}, true}},
      {"the worker fails by itself",
       reaped,
       {{"worker_exit", {{"code", 1}, {"requested", false}}}},
       {"paused", false, "engine_error", "", {}, {"unknown_error"}, true}},
      {"the worker is killed",
       reaped,
       {{"worker_exit", {{"code", 137}, {"requested", false}}}},
       {"paused", false, "engine_error", "", {}, {"unknown_error"}, true}},
      {"a failing worker that was stopped by the user",
       [](RecordingFixture& fx) {
         fx.recording->want_running = false;
         fx.worker->is_running = false;
       },
       {{"worker_exit", {{"code", 1}, {"requested", true}}}},
       {"ready", false, "", "", {}, {}, true}},
      {"a kind without handling", nothing, {{"worker_event", worker_event({{"event", "trap_click"}})}}, kUnchanged},
      {"notices without a state change",
       nothing,
       {{"worker_event", worker_event({{"event", "fish_loss"}})},
        {"worker_event", worker_event({{"event", "gear_missing"}})},
        {"worker_event", worker_event({{"event", "notification_error"}})},
        {"worker_event", worker_event({{"event", "offer_declined"}})},
        {"worker_event", worker_event({{"event", "needs_missing"}, {"need", "water"}})}},
       {"active",
        true,
        "",
        "",
        {},
        {"fish_loss", "missing_gear", "unknown_error", "offer_declined", "needs_missing \"water\""},
        false}},
      {"everything after closing",
       [](RecordingFixture& fx) { fx.recording->closing = true; },
       {{"worker_event", worker_event({{"event", "error"}})},
        {"worker_exit", {{"code", 1}, {"requested", false}}},
        {"hotkey", {{"keys", {90}}}}},
       kUnchanged},
  };
  for (const Row& row : rows) {
    RecordingFixture fx;
    RecordingWindow& window = fx.make();
    fx.run_active();
    row.arrange(fx);
    const QPointer<QFrame> before = window.frame;
    for (const auto& [name, data] : row.events) window.emit(name, data);
    const Expected& e = row.expected;
    EXPECT_EQ(window.state, e.state) << row.title;
    EXPECT_EQ(window.want_running, e.want_running) << row.title;
    EXPECT_EQ(window.error, e.error) << row.title;
    EXPECT_EQ(window.equipment_message, e.note) << row.title;
    EXPECT_EQ(window.phase, e.phase) << row.title;
    EXPECT_EQ(fx.stops(), e.stops) << row.title;
    EXPECT_EQ(window.notices, e.notices) << row.title;
    EXPECT_EQ(window.frame != before, e.rendered) << row.title;
    EXPECT_EQ(fx.starts(), 1) << row.title;
  }
}

// What the fishing page shows after the run ended one way or another: a worker that died says so
// and keeps the counters, a pause says how to go on; the hotkey starts a fresh worker either way.
TEST(WindowEvents, ADeadWorkerShowsTheEngineErrorAndAPauseThePauseHint) {
  struct Case {
    const char* title;
    Events events;
    const char* hint_key;
  };
  const std::vector<Case> cases{
      {"unrequested exit with status 1", {{"worker_exit", {{"code", 1}, {"requested", false}}}}, "engine_error"},
      {"focus pause", {{"worker_event", worker_event({{"event", "state"}, {"state", "paused"}})}}, "paused_hint"},
      {"unrequested normal exit", {{"worker_exit", {{"code", 0}, {"requested", false}}}}, "paused_hint"},
  };
  for (const Case& c : cases) {
    RecordingFixture fx;
    RecordingWindow& window = fx.make();
    fx.run_active();
    window.emit("worker_event", worker_event({{"event", "attempt"}}));
    fx.worker->is_running = false;
    for (const auto& [name, data] : c.events) window.emit(name, data);
    window.tick();
    ASSERT_NE(window.hint, nullptr) << c.title;
    EXPECT_EQ(window.hint->text(), window.t(c.hint_key)) << c.title;
    EXPECT_EQ(window.badge->text(), window.t("paused")) << c.title;
    EXPECT_EQ(window.counts->text().toStdString(), "Підсічок 1 · Спіймано 0") << c.title;

    window.emit("hotkey", {{"keys", {90}}});
    EXPECT_EQ(fx.starts(), 2) << c.title;
    EXPECT_EQ(window.state, "waiting") << c.title;
    EXPECT_EQ(window.error, "") << c.title;
  }
}

TEST(WindowEvents, CountsAndCatchesReachTheStatistics) {
  RecordingFixture fx;
  RecordingWindow& window = fx.make();
  fx.run_active();
  for (const core::Json& message :
       {core::Json{{"event", "attempt"}}, core::Json{{"event", "outcome"}, {"outcome", "reel_observed"}},
        core::Json{{"event", "outcome"}, {"outcome", "unconfirmed"}},
        core::Json{{"event", "result"}, {"catch_id", "c1"}, {"caught", true}},
        core::Json{{"event", "result"}, {"catch_id", "c1"}, {"caught", true}}}) {
    window.emit("worker_event", worker_event(message));
  }
  const core::Json values = window.stats->values();
  EXPECT_EQ(values["attempts"], 1);
  EXPECT_EQ(values["transitions"], 1);
}

TEST(WindowEvents, TheLineNoteChangesOnlyOnTheFishingPageWithBothValues) {
  struct Case {
    const char* title;
    std::string page;
    core::Json observation;
    std::string text;
  };
  const std::vector<Case> cases{
      {"both values", "main", {{"current", 12.5}, {"maximum", 40}}, "12.5 / 40 м"},
      {"six significant digits", "main", {{"current", 1.0 / 3.0}, {"maximum", 1234567}}, "0.333333 / 1.23457e+06 м"},
      {"no maximum", "main", {{"current", 12.5}, {"maximum", nullptr}}, "before"},
      {"no observation", "main", nullptr, "before"},
      {"another page", "settings", {{"current", 12.5}, {"maximum", 40}}, "before"},
  };
  for (const Case& c : cases) {
    RecordingFixture fx;
    RecordingWindow& window = fx.make();
    window.page = c.page;
    auto* note = new QLabel(QStringLiteral("before"), window.frame);
    window.length_note = note;
    core::Json message{{"event", "line"}};
    if (!c.observation.is_null()) message["observation"] = c.observation;
    window.emit("worker_event", worker_event(message));
    EXPECT_EQ(note->text().toStdString(), c.text) << c.title;
  }
}

TEST(WindowEvents, TheExitOfARunWithAnUpdatePendingFinishesTheUpdate) {
  RecordingFixture fx;
  RecordingWindow& window = fx.make();
  fx.run_active();
  window.toggle();
  window.toggle();  // the user wants to run again
  window.update_controller->edit_state().pending = core::Json{{"file", "x"}};
  fx.worker->is_running = false;
  window.emit("worker_exit", core::Json{{"code", 0}, {"requested", true}});
  EXPECT_EQ(window.hooks, (std::vector<std::string>{"finish_update"}));
  EXPECT_EQ(fx.starts(), 1);
  EXPECT_EQ(window.state, "ready");
}

TEST(WindowEvents, BotAndUpdateEventsReachTheirHooks) {
  RecordingFixture fx;
  RecordingWindow& window = fx.make();
  window.emit("telegram_status", core::Json{{"generation", 1}, {"status", "online"}});
  window.emit("telegram_command", core::Json{{"generation", 1}, {"command", "start"}, {"request_id", 7}});
  window.emit("update_progress", core::Json{{"total", 10}, {"received", 5}});
  window.emit("update_install_ready", core::Json::object());
  window.emit("no_such_event", core::Json::object());
  EXPECT_EQ(
      window.hooks,
      (std::vector<std::string>{
          "refresh_telegram_status", R"(handle_command {"generation":1,"command":"start","request_id":7})",
          R"(on_update_event update_progress {"total":10,"received":5})", "on_update_event update_install_ready {}"}));
}

TEST(WindowEvents, ProgressPhasesResetTheStallWatch) {
  struct Case {
    const char* phase;
    bool progress;
  };
  for (const Case& c : {Case{"hook", true}, Case{"reel", true}, Case{"cast_power", true}, Case{"cast", false},
                        Case{"unknown", false}}) {
    RecordingFixture fx;
    RecordingWindow& window = fx.make();
    fx.run_active();
    const double started = window.progress_at;
    window.stuck_sent = true;
    fx.clock.advance(5);
    window.emit("worker_event", worker_event({{"event", "phase"}, {"phase", c.phase}, {"stale", 1}}));
    EXPECT_EQ(window.progress_at, c.progress ? started + 5 : started) << c.phase;
    EXPECT_EQ(window.stuck_sent, !c.progress) << c.phase;
    EXPECT_TRUE(window.stale) << c.phase;
    EXPECT_EQ(window.phase, c.phase);
  }
}

}  // namespace
}  // namespace gui
