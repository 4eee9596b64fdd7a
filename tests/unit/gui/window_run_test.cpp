// Starting and stopping runs, and closing the window, on the real window with a recording worker.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFrame>

#include "app/desktop_stats.h"
#include "app/hotkey_listener.h"
#include "app/profile_store.h"
#include "gui/update_controller.h"
#include "tasks/rod_catalogue.h"
#include "unit/gui/recording_window.h"

namespace gui {
namespace {

std::vector<std::string> keys_of(const core::Json& map) {
  std::vector<std::string> keys;
  for (const auto& item : map.items()) keys.push_back(item.key());
  return keys;
}

TEST(WindowConfiguration, EngineDefaultsWithTheEightRunKeysAppended) {
  RecordingFixture fx;
  RecordingWindow& window = fx.make();
  const core::Json config = window.configuration();
  std::vector<std::string> expected = keys_of(app::ENGINE_CONFIG());
  for (const char* key : {"toggle_hotkey", "rod_profile", "observe_fishing_alerts", "auto_decline", "scene_guard",
                          "trap_enabled", "bag", "needs"}) {
    expected.push_back(key);
  }
  EXPECT_EQ(keys_of(config), expected);
  EXPECT_EQ(expected.size(), 41u);
  EXPECT_EQ(config["toggle_hotkey"], window.hotkey);
  EXPECT_EQ(config["rod_profile"], tasks::profile(nullptr).to_json());
  EXPECT_EQ(config["auto_cast"], true);
  EXPECT_EQ(config["fish_size"], "large");
}

TEST(WindowConfiguration, PreferencesAndBotSettingsBecomeRunValues) {
  const core::Json alerts_both{{"fish_loss", true}, {"missing_gear", true}};
  const core::Json alerts_gear{{"fish_loss", false}, {"missing_gear", true}};
  struct Case {
    const char* title;
    core::Json prefs;
    core::Json bot;  // null: no bot client
    std::vector<std::pair<const char*, core::Json>> expected;
  };
  const std::vector<Case> cases{
      {"lock off ignores the length", {{"lock_on", false}, {"length", 2.5}}, nullptr, {{"line_lock_meters", 0.0}}},
      {"lock on takes the length", {{"lock_on", true}, {"length", 2.5}}, nullptr, {{"line_lock_meters", 2.5}}},
      {"a length text is read as a number",
       {{"lock_on", 1}, {"length", " 4.5 "}},
       nullptr,
       {{"line_lock_meters", 4.5}}},
      {"an unreadable length gives 3", {{"lock_on", true}, {"length", "long"}}, nullptr, {{"line_lock_meters", 3.0}}},
      {"an infinite length gives 3", {{"lock_on", true}, {"length", "inf"}}, nullptr, {{"line_lock_meters", 3.0}}},
      {"a negative length is kept", {{"lock_on", true}, {"length", -1}}, nullptr, {{"line_lock_meters", -1.0}}},
      {"switches stored as 1 or \"true\" are off",
       {{"auto_decline", 1}, {"scene_guard", "true"}, {"trap_enabled", 1}, {"bag_transfer", "true"}, {"auto_needs", 1}},
       nullptr,
       {{"auto_decline", false},
        {"scene_guard", false},
        {"trap_enabled", false},
        {"bag", {{"enabled", false}}},
        {"needs", {{"enabled", false}}}}},
      {"absent switches take their defaults",
       core::Json::object(),
       nullptr,
       {{"auto_decline", true},
        {"scene_guard", true},
        {"trap_enabled", false},
        {"bag", {{"enabled", false}}},
        {"needs", {{"enabled", false}}}}},
      {"switches stored as true are on",
       {{"trap_enabled", true}, {"bag_transfer", true}, {"auto_needs", true}},
       nullptr,
       {{"trap_enabled", true}, {"bag", {{"enabled", true}}}, {"needs", {{"enabled", true}}}}},
      {"no bot observes nothing", core::Json::object(), nullptr, {{"observe_fishing_alerts", false}}},
      {"a disabled bot observes nothing",
       core::Json::object(),
       {{"enabled", false}, {"alerts", alerts_both}},
       {{"observe_fishing_alerts", false}}},
      {"one alert of an enabled bot is enough",
       core::Json::object(),
       {{"enabled", true}, {"alerts", alerts_gear}},
       {{"observe_fishing_alerts", true}}},
      {"the rod profile is completed",
       {{"rod_profile", {{"enabled", false}}}},
       nullptr,
       {{"rod_profile", tasks::profile(core::Json{{"enabled", false}}).to_json()}}},
  };
  for (const Case& c : cases) {
    RecordingFixture fx;
    fx.store_prefs(c.prefs);
    RecordingWindow& window = fx.make(!c.bot.is_null(), c.bot);
    const core::Json config = window.configuration();
    for (const auto& [key, value] : c.expected) EXPECT_EQ(config[key], value) << c.title << ": " << key;
  }
}

TEST(WindowStart, ASuccessfulStartClearsTheNotesAndWaits) {
  RecordingFixture fx;
  RecordingWindow& window = fx.make();
  window.error = "equipment_error";
  window.equipment_message = "old note";
  window.stuck_sent = true;
  fx.clock.advance(30);
  const QPointer<QFrame> before = window.frame;
  window.toggle();
  EXPECT_EQ(fx.worker->calls, (std::vector<std::string>{"start:keep"}));
  EXPECT_EQ(window.state, "waiting");
  EXPECT_TRUE(window.error.empty());
  EXPECT_TRUE(window.equipment_message.empty());
  EXPECT_FALSE(window.stuck_sent);
  EXPECT_EQ(window.progress_at, fx.clock.now());
  EXPECT_NE(window.frame, before) << "rendered";
}

// The stored choice reaches the worker unchanged, for the worker to accept or refuse; a value that
// is no text is not read as "keep".
TEST(WindowStart, TheStoredFishChoiceGoesToTheWorkerAsStored) {
  const struct {
    const char* stored;
    const char* sent;
  } cases[] = {{R"("release")", "release"}, {R"("Keep")", "Keep"}, {"5", "5"}, {"null", "null"}};
  for (const auto& c : cases) {
    RecordingFixture fx;
    core::Json prefs = core::Json::object();
    prefs["fish_action"] = core::Json::parse(c.stored);
    fx.store_prefs(prefs);
    RecordingWindow& window = fx.make();
    window.toggle();
    EXPECT_EQ(fx.worker->calls, (std::vector<std::string>{std::string("start:") + c.sent})) << c.stored;
  }
}

TEST(WindowStart, RefusedStarts) {
  struct Case {
    const char* title;
    std::function<void(RecordingFixture&)> arrange;
    std::string state;
    bool want_running;
    int starts;
    std::vector<std::string> notices;
  };
  const std::vector<Case> cases{
      {"another program in front",
       [](RecordingFixture& fx) { fx.desktop.set_foreground(fx.kOtherWindow); },
       "paused",
       false,
       0,
       {}},
      {"an update installs",
       [](RecordingFixture& fx) { fx.recording->update_controller->edit_state().stage = "installing"; },
       "ready",
       false,
       0,
       {}},
      {"the window closes", [](RecordingFixture& fx) { fx.recording->closing = true; }, "ready", false, 0, {}},
      {"the spawn fails", [](RecordingFixture& fx) { fx.worker->start_succeeds = false; }, "ready", true, 1, {}},
      {"the start throws",
       [](RecordingFixture& fx) { fx.worker->start_throws = true; },
       "ready",
       false,
       1,
       {"fishing_error"}},
  };
  for (const Case& c : cases) {
    RecordingFixture fx;
    RecordingWindow& window = fx.make();
    c.arrange(fx);
    window.want_running = false;
    window.toggle();
    EXPECT_EQ(window.state, c.state) << c.title;
    EXPECT_EQ(window.want_running, c.want_running) << c.title;
    EXPECT_EQ(fx.starts(), c.starts) << c.title;
    EXPECT_EQ(window.notices, c.notices) << c.title;
  }
}

TEST(WindowStart, APressWhileStoppingStartsAfterTheRequestedExit) {
  RecordingFixture fx;
  RecordingWindow& window = fx.make();
  fx.run_active();
  window.toggle();
  EXPECT_EQ(window.state, "stopping");
  window.toggle();
  EXPECT_TRUE(window.want_running);
  EXPECT_EQ(fx.starts(), 1) << "no second worker while the first still runs";
  fx.worker->is_running = false;
  window.emit("worker_exit", core::Json{{"code", 0}, {"requested", true}});
  EXPECT_EQ(fx.starts(), 2);
  EXPECT_EQ(window.state, "waiting");
  EXPECT_EQ(fx.stops(), (std::vector<std::string>{"hotkey"}));
}

TEST(WindowStart, TwoPressesBeforeTheWorkerConnectsStop) {
  RecordingFixture fx;
  RecordingWindow& window = fx.make();
  window.toggle();
  window.toggle();
  EXPECT_EQ(window.state, "stopping");
  EXPECT_FALSE(window.want_running);
  EXPECT_EQ(fx.stops(), (std::vector<std::string>{"hotkey"}));
}

TEST(WindowStart, TheRunningTimeCountsFromTheStartToTheStop) {
  RecordingFixture fx;
  RecordingWindow& window = fx.make();
  window.toggle();
  fx.clock.advance(12);
  window.toggle();
  EXPECT_EQ(window.stats->values()["seconds"], 12);
}

// Runs the GUI thread's events until `done` holds. Each round waits for the next event; the
// window's own 50 ms tick keeps them coming, which also bounds the rounds to about ten seconds.
template <class Done>
void run_events_until(Done done) {
  for (int round = 0; round < 200 && !done(); ++round) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
}

TEST(WindowClose, WithAWorkerTheCloseWaitsForItsExit) {
  RecordingFixture fx;
  RecordingWindow& window = fx.make();
  window.show();
  fx.run_active();
  EXPECT_FALSE(window.close());
  EXPECT_TRUE(window.closing);
  EXPECT_FALSE(window.want_running);
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(fx.stops(), (std::vector<std::string>{"gui_close"}));
  EXPECT_EQ(fx.bot->closes, 1);
  EXPECT_FALSE(fx.prefs_stored());

  const auto cancels = [&] { return std::count(window.hooks.begin(), window.hooks.end(), "cancel_update"); };
  run_events_until([&] { return cancels() >= 3; });
  EXPECT_EQ(cancels(), 3) << "every retry runs the close request again";
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(fx.prefs_stored());
  for (const std::string& source : fx.stops()) EXPECT_EQ(source, "gui_close");

  fx.worker->is_running = false;
  run_events_until([&] { return !window.isVisible(); });
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(fx.prefs_stored());
  EXPECT_EQ(fx.stored_prefs()["hotkey"], window.hotkey);
  ASSERT_TRUE(window.listener);
  run_events_until([&] { return window.listener->finished(); });
  EXPECT_TRUE(window.listener->finished());
}

TEST(WindowClose, WithoutAWorkerTheWindowClosesAtOnceEvenWhenSavingFails) {
  for (bool save_fails : {false, true}) {
    RecordingFixture fx;
    RecordingWindow& window = fx.make();
    window.show();
    if (save_fails) {
      // A folder where the preferences file should go makes the write fail.
      std::filesystem::create_directories(fx.data_folder() / "preferences.tmp" / "x");
    }
    EXPECT_TRUE(window.close()) << save_fails;
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(fx.prefs_stored(), !save_fails);
    EXPECT_TRUE(fx.worker->calls.empty());
    window.emit("worker_exit", core::Json{{"code", 1}, {"requested", false}});
    EXPECT_TRUE(window.notices.empty()) << "nothing is handled after closing";
  }
}

TEST(WindowHotkey, TheListenerStartsAndStopsARunWithTheCurrentBinding) {
  RecordingFixture fx;
  RecordingWindow& window = fx.make();
  window.replace_hotkey(core::Json{{"label", "Ctrl + F6"}, {"keys", {17, 117}}});
  // The listener takes a new binding as it is, held or not; a press counts once it has seen it up.
  run_events_until([&] { return fx.keys.reads(17) > 0; });
  fx.keys.press(117);
  fx.keys.press(17);
  run_events_until([&] { return fx.starts() == 1; });
  EXPECT_EQ(window.state, "waiting");
  EXPECT_EQ(fx.worker->configs.at(0)["toggle_hotkey"]["label"], "Ctrl + F6");
  fx.keys.release(17);
  const int reads = fx.keys.reads(17);
  run_events_until([&] { return fx.keys.reads(17) > reads; });
  fx.keys.press(17);
  run_events_until([&] { return !fx.stops().empty(); });
  EXPECT_EQ(fx.stops(), (std::vector<std::string>{"hotkey"}));
  EXPECT_EQ(window.state, "stopping");
}

TEST(WindowHotkey, ACaptureDialogThatGoesAwayLeavesTheHotkeyHeard) {
  RecordingFixture fx;
  RecordingWindow& window = fx.make();
  auto* dialog = new QWidget;
  window.set_capture(dialog);
  EXPECT_TRUE(window.capture_open);
  delete dialog;
  EXPECT_FALSE(window.capture_open);
  window.set_capture(nullptr);
  EXPECT_FALSE(window.capture_open);
}

// A key state that, once armed, holds the listener's next key read until the window's services
// are gone (or a short while has passed), and notes whether the listener thread was still running
// by then.
class HoldingKeyState final : public platform::KeyState {
 public:
  bool key_down(int) override {
    std::unique_lock lock(mutex_);
    if (!armed_) return false;
    armed_ = false;
    entered_ = true;
    changed_.notify_all();
    changed_.wait_for(lock, std::chrono::milliseconds(300), [this] { return services_gone_; });
    ran_after_services_ = services_gone_;
    return false;
  }
  void arm() {
    std::lock_guard lock(mutex_);
    armed_ = true;
  }
  bool wait_entered() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return entered_; });
  }
  void services_gone() {
    std::lock_guard lock(mutex_);
    services_gone_ = true;
    changed_.notify_all();
  }
  bool ran_after_services() {
    std::lock_guard lock(mutex_);
    return ran_after_services_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool armed_ = false;
  bool entered_ = false;
  bool services_gone_ = false;
  bool ran_after_services_ = false;
};

// The hotkey listener's thread reads the window's services (its foreground test): the window
// joins that thread before its services go.
TEST(WindowHotkey, TheListenerIsJoinedBeforeTheServicesGo) {
  RecordingFixture fx;
  HoldingKeyState keys;
  // Told when the window's copy of its services is destroyed: the bot maker holds the only
  // reference to this marker.
  struct Marker {
    explicit Marker(HoldingKeyState& k) : keys(k) {}
    Marker(const Marker&) = delete;
    Marker& operator=(const Marker&) = delete;
    ~Marker() { keys.services_gone(); }
    HoldingKeyState& keys;
  };
  WindowServices services = fx.services(false);
  services.key_state = &keys;
  services.make_bot = [marker = std::make_shared<Marker>(keys)](EmitFn) {
    return std::unique_ptr<telegram::BotClient>();
  };
  auto window = std::make_unique<RecordingWindow>(std::move(services));
  keys.arm();
  ASSERT_TRUE(keys.wait_entered());
  window.reset();
  EXPECT_FALSE(keys.ran_after_services());
}

}  // namespace
}  // namespace gui
