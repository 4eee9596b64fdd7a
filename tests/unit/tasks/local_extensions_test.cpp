// The side-task host with recording chores: the order of the chores in a step, what stops a step
// early, the failure guard, the fish-loss and scene watchers' reports, catch ids and the full
// inventory.
#include "tasks/local_extensions.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/json.h"
#include "tasks/chore_rig.h"
#include "tasks/equipment_reasons.h"

namespace {

using tasks::LocalExtensions;
using tasks_test::kReferenceBox;

// What the recording chores do and what they were asked, shared by all of them.
struct Script {
  bool trap = false, bag = false, needs = false, offers = false, rod = false;
  bool rod_idle = true;
  bool bag_enabled = false;
  std::string raises;  // the chore whose call throws ("trap", "bag", "needs", "offers", "scene", "rod", "alerts")
  std::atomic<bool> alerts_unavailable{false};
  bool mark_in_tick = false;  // the reader thread marks the watcher while its tick runs
  std::vector<std::string> fails;
  bool observe = false;
  int requests = 0;
  std::function<core::Json(const cv::Mat&)> read_catch;
  std::function<void(double)> on_change;
  std::function<void()> on_failure;

  std::mutex mutex;
  std::vector<std::string> calls;
  void call(const std::string& what) {
    {
      std::lock_guard lock(mutex);
      calls.push_back(what);
    }
    if (what.rfind(raises, 0) == 0 && !raises.empty()) throw std::runtime_error(what + " failed");
  }
  std::vector<std::string> taken() {
    std::lock_guard lock(mutex);
    return std::exchange(calls, {});
  }
};

class StepFake : public tasks::StepChore {
 public:
  StepFake(Script& s, std::string name, bool Script::*result) : s_(s), name_(std::move(name)), result_(result) {}
  bool tick(platform::ScreenGrabber&, const platform::Box&, engine::WindowsInput&, double, std::string_view) override {
    s_.call(name_);
    return s_.*result_;
  }

 protected:
  Script& s_;

 private:
  std::string name_;
  bool Script::*result_;
};

class BagFake final : public tasks::BagChore {
 public:
  explicit BagFake(Script& s) : s_(s) {}
  bool tick(platform::ScreenGrabber&, const platform::Box&, engine::WindowsInput&, double, std::string_view) override {
    s_.call("bag");
    return s_.bag;
  }
  bool enabled() const override { return s_.bag_enabled; }
  void request() override { ++s_.requests; }

 private:
  Script& s_;
};

class OfferFake final : public tasks::OfferChore {
 public:
  explicit OfferFake(Script& s) : s_(s) {}
  bool tick(platform::ScreenGrabber&, const platform::Box&, engine::WindowsInput&, double) override {
    s_.call("offers");
    return s_.offers;
  }

 private:
  Script& s_;
};

class RodFake final : public tasks::RodChore {
 public:
  explicit RodFake(Script& s) : s_(s) {}
  bool tick(platform::ScreenGrabber&, const platform::Box&, engine::WindowsInput&, double, std::string_view) override {
    s_.call("rod");
    return s_.rod;
  }
  void fail(std::string_view reason) override { s_.fails.emplace_back(reason); }
  bool idle() const override { return s_.rod_idle; }
  void set_observe_alerts(bool observe) override { s_.observe = observe; }

 private:
  Script& s_;
};

class LossFake final : public tasks::LossWatch {
 public:
  explicit LossFake(Script& s) : s_(s) {}
  void tick(platform::ScreenGrabber&, const platform::Box&, double, std::string_view) override {
    if (s_.mark_in_tick) s_.alerts_unavailable = true;
    s_.call("alerts");
  }
  void observe(const std::string& event, const core::Json&) override { s_.call("observe " + event); }
  bool unavailable() const override { return s_.alerts_unavailable.load(); }
  bool mark_unavailable() override { return !s_.alerts_unavailable.exchange(true); }

 private:
  Script& s_;
};

class SceneFake final : public tasks::SceneUpdates {
 public:
  explicit SceneFake(Script& s) : s_(s) {}
  void update(const platform::Box&, double, bool busy) override { s_.call(busy ? "scene busy" : "scene"); }

 private:
  Script& s_;
};

class CatchFake final : public tasks::CatchReader {
 public:
  explicit CatchFake(Script& s) : s_(s) {}
  core::Json read(const cv::Mat& frame) override { return s_.read_catch(frame); }

 private:
  Script& s_;
};

struct Host {
  explicit Host(bool with_channel = true) {
    tasks::Chores chores;
    chores.rod = std::make_unique<RodFake>(script);
    chores.catch_reader = std::make_unique<CatchFake>(script);
    chores.alerts = std::make_unique<LossFake>(script);
    chores.offers = std::make_unique<OfferFake>(script);
    chores.needs = std::make_unique<StepFake>(script, "needs", &Script::needs);
    chores.bag = std::make_unique<BagFake>(script);
    chores.trap = std::make_unique<StepFake>(script, "trap", &Script::trap);
    chores.scene = [this](std::function<void(double)> on_change, std::function<void()> on_failure) {
      script.on_change = std::move(on_change);
      script.on_failure = std::move(on_failure);
      return std::make_unique<SceneFake>(script);
    };
    host = std::make_unique<LocalExtensions>(std::move(chores), with_channel ? &rig.channel : nullptr,
                                             tasks::new_session(), rig.log);
  }
  bool tick(std::string_view phase = "unknown") {
    return host->tick(rig.screen, kReferenceBox, rig.input, rig.clock.now(), phase);
  }
  std::vector<core::Json> events(const std::string& name) const {
    std::vector<core::Json> out;
    for (const core::Json& e : rig.channel.events())
      if (e["event"] == name) out.push_back(e);
    return out;
  }

  tasks_test::ChoreRig rig;
  Script script;
  std::unique_ptr<LocalExtensions> host;
};

using Calls = std::vector<std::string>;

TEST(LocalExtensions, EachStepCallsTheChoresInTheirOrderUntilOneActs) {
  struct Case {
    const char* what;
    std::function<void(Script&)> set;
    bool alerts;
    Calls calls;
    bool owned;
  };
  const std::vector<Case> cases = {
      {"nothing acts", [](Script&) {}, false, {"trap", "bag", "needs", "scene", "offers", "rod"}, false},
      {"the rod's answer is the step's",
       [](Script& s) { s.rod = true; },
       false,
       {"trap", "bag", "needs", "scene", "offers", "rod"},
       true},
      {"alerts wanted: the loss watcher first",
       [](Script&) {},
       true,
       {"alerts", "trap", "bag", "needs", "scene", "offers", "rod"},
       false},
      {"the trap takes the step alone", [](Script& s) { s.trap = true; }, true, {"alerts", "trap"}, true},
      {"the bag: no needs, the scene guard suspended",
       [](Script& s) { s.bag = true; },
       false,
       {"trap", "bag", "scene busy"},
       true},
      {"the needs", [](Script& s) { s.needs = true; }, false, {"trap", "bag", "needs", "scene busy"}, true},
      {"a working rod suspends the guard and goes on",
       [](Script& s) { s.rod_idle = false; },
       false,
       {"trap", "bag", "needs", "scene busy", "offers", "rod"},
       false},
      {"the offers", [](Script& s) { s.offers = true; }, false, {"trap", "bag", "needs", "scene", "offers"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Host h;
    c.set(h.script);
    h.rig.channel.alerts = c.alerts;
    EXPECT_EQ(h.tick(), c.owned);
    EXPECT_EQ(h.script.taken(), c.calls);
    EXPECT_EQ(h.script.observe, c.alerts);
    EXPECT_TRUE(h.script.fails.empty());
  }
}

TEST(LocalExtensions, TheAlertFlagIsCopiedAtEveryStep) {
  Host h;
  h.tick();
  EXPECT_FALSE(h.script.observe);
  h.rig.channel.alerts = true;
  h.tick();
  EXPECT_TRUE(h.script.observe);
  h.rig.channel.alerts = false;
  h.tick();
  EXPECT_FALSE(h.script.observe);
  // Without a channel there is no flag to copy.
  Host alone(false);
  alone.tick();
  EXPECT_FALSE(alone.script.observe);
}

TEST(LocalExtensions, AChangedSceneHoldsEveryLaterStepWhileLossesAreStillWatched) {
  Host h;
  h.rig.channel.alerts = true;
  h.script.on_change(27.4);
  EXPECT_TRUE(h.host->scene_paused());
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(h.tick());
    EXPECT_EQ(h.script.taken(), Calls{"alerts"});
  }
  h.script.on_change(30.1);
  const std::vector<core::Json> changes = h.events("scene_change");
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0], (core::Json{{"event", "scene_change"}, {"score", 27.4}}));
  const auto messages = h.rig.sink->messages();
  EXPECT_NE(std::find(messages.begin(), messages.end(), "SCENE_CHANGE score=27.4"), messages.end());
}

TEST(LocalExtensions, AFailureOfAnyChoreFailsTheRodWithVisionError) {
  for (const std::string chore : {"trap", "bag", "needs", "scene", "offers", "rod"}) {
    SCOPED_TRACE(chore);
    Host h;
    h.script.raises = chore;
    EXPECT_TRUE(h.tick());
    EXPECT_EQ(h.script.fails, std::vector<std::string>{tasks::kReasonVisionError});
    const std::vector<core::LogRecord> records = h.rig.sink->records();
    ASSERT_FALSE(records.empty());
    const core::LogRecord& last = records.back();
    EXPECT_EQ(last.level, core::LogLevel::error);
    EXPECT_EQ(last.format, "ROD_LOCAL recognition failed");
    EXPECT_EQ(last.trace.rfind("raised by the " + chore + " chore\nRuntimeError: " + chore + " failed", 0), 0u)
        << last.trace;
  }
}

TEST(LocalExtensions, AFailedLossWatcherIsReportedOnceAndNotFedAgain) {
  struct Case {
    const char* what;
    bool marked_before, marked_in_tick;
    std::size_t reports;
    long fed;
  };
  const std::vector<Case> cases = {
      {"the host reports", false, false, 1, 1},
      {"the reader marked it during the tick", false, true, 0, 1},
      {"the reader marked it before", true, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Host h;
    h.rig.channel.alerts = true;
    h.script.raises = "alerts";
    h.script.alerts_unavailable = c.marked_before;
    h.script.mark_in_tick = c.marked_in_tick;
    EXPECT_FALSE(h.tick());
    EXPECT_FALSE(h.tick());
    EXPECT_EQ(h.events("notification_error").size(), c.reports);
    if (c.reports) {
      EXPECT_EQ(h.events("notification_error")[0]["code"], "loss_ocr_unavailable");
    }
    EXPECT_TRUE(h.script.fails.empty());
    const Calls calls = h.script.taken();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "alerts"), c.fed);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "rod"), 2);
  }
}

TEST(LocalExtensions, TheSceneWatchersFailureIsReportedOnce) {
  Host h;
  h.script.on_failure();
  h.script.on_failure();
  const std::vector<core::Json> errors = h.events("notification_error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], (core::Json{{"event", "notification_error"}, {"code", "scene_guard_unavailable"}}));
}

TEST(LocalExtensions, CatchIdsCountEveryReadAndTheTitleTextStaysInTheLog) {
  Host h;
  h.rig.screen.set_screen(cv::Mat(720, 1280, CV_8UC3, cv::Scalar(20, 30, 40)));
  h.script.read_catch = [](const cv::Mat& frame) {
    EXPECT_EQ(frame.size(), cv::Size(1920, 1080));
    return core::Json{{"species", "roach"}, {"kg", 0.85}, {"name_score", 0.917}, {"read_text", "Плітка 0,85 кг"}};
  };
  const platform::Box box{0, 0, 1280, 720};
  const core::Json first = h.host->read_result(h.rig.screen, box);
  const std::string session = h.host->session();
  EXPECT_EQ(first,
            (core::Json{{"catch_id", session + ":1"}, {"species", "roach"}, {"kg", 0.85}, {"name_score", 0.917}}));
  EXPECT_EQ(
      h.rig.sink->messages().back(),
      "CATCH_LOCAL {\"catch_id\": \"" + session +
          ":1\", \"species\": \"roach\", \"kg\": 0.85, \"name_score\": 0.917, \"read_text\": \"Плітка 0,85 кг\"}");
  h.script.read_catch = [](const cv::Mat&) -> core::Json { throw std::runtime_error("no engine"); };
  EXPECT_EQ(h.host->read_result(h.rig.screen, box), (core::Json{{"catch_id", session + ":2"}}));
  EXPECT_EQ(h.rig.sink->messages().back(), "CATCH_LOCAL unreadable: RuntimeError");
  h.script.read_catch = [](const cv::Mat&) {
    return core::Json{{"species", nullptr}, {"kg", nullptr}, {"name_score", 0.2}};
  };
  EXPECT_EQ(h.host->read_result(h.rig.screen, box)["catch_id"], session + ":3");
}

TEST(LocalExtensions, AFullInventoryStartsTheBagOrEndsTheRun) {
  Host on;
  on.script.bag_enabled = true;
  EXPECT_TRUE(on.host->bag_enabled());
  on.host->inventory_full();
  EXPECT_EQ(on.script.requests, 1);
  EXPECT_TRUE(on.rig.channel.events().empty());
  Host off;
  off.host->inventory_full();
  EXPECT_EQ(off.script.requests, 0);
  EXPECT_EQ(off.rig.channel.events(),
            (std::vector<core::Json>{{{"event", "bag_full"}, {"moved", 0}, {"reason", "inventory_full"}}}));
}

TEST(LocalExtensions, EventsGoToTheLossWatcherOnly) {
  Host h;
  h.host->observe_event("outcome", core::Json{{"value", "reel_observed"}});
  EXPECT_EQ(h.script.taken(), Calls{"observe outcome"});
  EXPECT_TRUE(h.rig.channel.events().empty());
}

TEST(LocalExtensions, ASceneChangeAndEventsFromOtherThreadsMeetARunningStep) {
  Host h;
  h.rig.channel.alerts = true;
  std::atomic<bool> go{false};
  std::thread scene([&] {
    while (!go) std::this_thread::yield();
    h.script.on_change(12.5);
  });
  std::thread emitter([&] {
    while (!go) std::this_thread::yield();
    for (int i = 0; i < 200; ++i) h.host->observe_event("result", core::Json::object());
  });
  go = true;
  for (int i = 0; i < 200; ++i) h.tick();
  scene.join();
  emitter.join();
  EXPECT_TRUE(h.tick());
  EXPECT_TRUE(h.host->scene_paused());
  EXPECT_EQ(h.events("scene_change").size(), 1u);
}

TEST(LocalExtensionsSession, IsARandomVersion4Identifier) {
  const std::string a = tasks::new_session(), b = tasks::new_session();
  EXPECT_NE(a, b);
  for (const std::string& s : {a, b}) {
    ASSERT_EQ(s.size(), 32u);
    EXPECT_EQ(s.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(s[12], '4');
    EXPECT_NE(std::string("89ab").find(s[16]), std::string::npos);
  }
}

}  // namespace
