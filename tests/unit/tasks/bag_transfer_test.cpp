#include "tasks/bag_transfer.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "core/clock.h"
#include "core/json.h"
#include "core/log.h"
#include "core/pyjson.h"
#include "engine/input/windows_input.h"
#include "platform/screen_grabber.h"
#include "scene/scene.h"
#include "support/fake_desktop.h"
#include "support/fake_input_injector.h"
#include "support/fake_key_state.h"
#include "support/fake_processes.h"
#include "support/fake_text_recognizer.h"
#include "support/recording_channel.h"

namespace {

using tasks::bag_transfer::BagTransfer;

constexpr platform::WindowId kGame = 0x400001;
constexpr platform::Box kBox{0, 0, 1920, 1080};
constexpr double kLoop = 1.0 / 128;  // an engine iteration, exact in binary

// Scan codes as the fake injector records them.
const std::string kDown = " flags=0x0008";
const std::string kUp = " flags=0x000a";
const std::string kX = "key 0x2d", kI = "key 0x17", kRod = "key 0x06", kCtrl = "key 0x1d";

// A fake clock whose every sleep runs the input watchdog each 5 ms, as its thread would.
class WatchdogClock final : public core::Clock {
 public:
  double now() const override { return fake.now(); }
  void sleep(double seconds) override {
    while (seconds > 1e-12) {
      const double step = std::min(seconds, engine::kWatchdogPeriod);
      fake.advance(step);
      seconds -= step;
      if (input) input->watchdog_pass();
    }
  }
  core::FakeClock fake{100.0};
  engine::WindowsInput* input = nullptr;
};

// The readouts' text, shared between the test and the recogniser; empty: recognition fails.
struct Readouts {
  std::string text = "12.5/40";
};

class ReadoutRecognizer final : public platform::TextRecognizer {
 public:
  explicit ReadoutRecognizer(std::shared_ptr<Readouts> readouts) : readouts_(std::move(readouts)) {}
  std::vector<platform::TextLine> recognize(const cv::Mat& bgr) override {
    if (readouts_->text.empty()) throw std::runtime_error("recognition failed");
    return test_support::FakeTextRecognizer(test_support::text_lines({readouts_->text})).recognize(bgr);
  }

 private:
  std::shared_ptr<Readouts> readouts_;
};

// Painted inventory frames, one per grab (the last one repeats), each with the readout text the
// recogniser gives from that grab on; every grab may cost analysis time on the clock.
class ScriptedFrames final : public platform::ScreenGrabber {
 public:
  struct Step {
    cv::Mat frame;  // B,G,R,X
    std::string text;
  };
  ScriptedFrames(core::Clock& clock, std::shared_ptr<Readouts> readouts) : clock_(clock), readouts_(readouts) {}
  void add(const cv::Mat& bgr, std::string text, int times = 1) {
    cv::Mat bgrx;
    cv::cvtColor(bgr, bgrx, cv::COLOR_BGR2BGRA);
    for (int i = 0; i < times; ++i) steps_.push_back({bgrx, text});
  }
  void grab_into(const platform::Box& region, cv::Mat& out) override {
    ++grabs;
    if (steps_.size() > 1) {
      last_ = steps_.front();
      steps_.pop_front();
    } else if (!steps_.empty()) {
      last_ = steps_.front();
    }
    readouts_->text = last_.text;
    last_.frame(cv::Rect(region.left, region.top, region.width, region.height)).copyTo(out);
    clock_.sleep(analysis_seconds);
  }
  void reset() {
    steps_.clear();
    grabs = 0;
  }
  double analysis_seconds = 0.0;
  int grabs = 0;

 private:
  core::Clock& clock_;
  std::shared_ptr<Readouts> readouts_;
  std::deque<Step> steps_;
  Step last_;
};

cv::Mat inventory(std::vector<scene::InventoryItem> items) {
  scene::Scene s;
  s.inventory.emplace();
  s.inventory->items = std::move(items);
  s.noise_sigma = 2.0;
  return scene::paint(s);
}

scene::InventoryItem pocket_fish(int column, int row, int kind = 0) {
  return {scene::InventoryPlace::pockets, column, row, kind, {1, -1}};
}

std::vector<scene::InventoryItem> full_backpack() {
  std::vector<scene::InventoryItem> items;
  for (int row = 0; row < 6; ++row)
    for (int column = 0; column < 10; ++column) items.push_back({scene::InventoryPlace::backpack, column, row, -1, {}});
  return items;
}

const cv::Mat& one_fish() {
  static const cv::Mat frame = inventory({pocket_fish(3, 0)});
  return frame;
}
const cv::Mat& no_fish() {
  static const cv::Mat frame = inventory({});
  return frame;
}

struct Rig {
  Rig() {
    desktop.add_window(kGame, 1234, kBox);
    desktop.set_foreground(kGame);
    channel.gate().set();
    input.set_control_gate(&channel);
    input.hwnd = kGame;
    clock.input = &input;
    channel.on_event = [this](const std::string& event, const core::Json& values) {
      const std::string name = event == "bag" ? values["event_name"].get<std::string>() : event;
      times[name].push_back(clock.now());
    };
  }

  BagTransfer transfer(bool enabled = true) {
    return BagTransfer(core::Json{{"enabled", enabled}}, &channel, clock, log,
                       [r = readouts] { return std::make_unique<ReadoutRecognizer>(r); });
  }

  // One engine iteration: the loop head's heartbeat, the step, then the rest of the iteration.
  bool step(BagTransfer& bag, const std::string& phase = "unknown") {
    input.tick = clock.now();
    const bool owned = bag.tick(frames, kBox, input, clock.now(), phase);
    clock.sleep(kLoop);
    return owned;
  }
  // Steps until the transfer hands the iteration back (at most `seconds` of fake time).
  void run(BagTransfer& bag, double seconds = 60.0) {
    const double end = clock.now() + seconds;
    while (clock.now() < end && step(bag)) {}
  }

  int count(const std::string& event) const {
    const auto all = injector.events();
    return static_cast<int>(std::count(all.begin(), all.end(), event));
  }
  std::vector<std::string> bag_events() const {
    std::vector<std::string> names;
    for (const core::Json& e : channel.events())
      names.push_back(e["event"] == "bag" ? e["event_name"].get<std::string>() : e["event"].get<std::string>());
    return names;
  }
  core::Json last(const std::string& name) const {
    core::Json found;
    for (const core::Json& e : channel.events())
      if ((e["event"] == "bag" && e["event_name"] == name) || e["event"] == name) found = e;
    return found;
  }

  test_support::FakeDesktop desktop;
  test_support::FakeInputInjector injector;
  test_support::FakeKeyState keys;
  test_support::FakeProcesses processes;
  test_support::RecordingChannel channel;
  WatchdogClock clock;
  core::Logger log{"engine"};
  std::shared_ptr<core::MemorySink> sink = [this] {
    auto s = std::make_shared<core::MemorySink>();
    log.add_sink(s);
    return s;
  }();
  engine::WindowsInput input{engine::UserAccess{desktop, injector, keys}, engine::KernelAccess{processes}, clock, log,
                             engine::WindowsInput::Options{false}};
  std::shared_ptr<Readouts> readouts = std::make_shared<Readouts>();
  ScriptedFrames frames{clock, readouts};
  std::map<std::string, std::vector<double>> times;
};

// `later` came `wait` seconds after `earlier`, at the first iteration that could see it.
void expect_wait(double earlier, double later, double wait, const char* what) {
  EXPECT_GE(later - earlier, wait - 1e-9) << what;
  EXPECT_LT(later - earlier, wait + kLoop + 1e-9) << what;
}

TEST(BagTransfer, TheNormalTimelineMovesTheFishAndHandsTheStepBack) {
  Rig rig;
  rig.frames.add(one_fish(), "12.5/40", 2);  // the look and the first move step
  rig.frames.add(no_fish(), "13.0/40");      // the Ctrl+click moved it
  BagTransfer bag = rig.transfer();
  bag.request();
  const double taken = rig.clock.now();
  rig.run(bag);
  const double handed_back = rig.clock.now() - kLoop;

  EXPECT_EQ(rig.bag_events(),
            (std::vector<std::string>{"rod_away", "open_inventory", "pockets_full", "close_inventory", "rod_back"}));
  expect_wait(taken, rig.times["rod_away"][0], 4.0, "X");
  expect_wait(rig.times["rod_away"][0], rig.times["open_inventory"][0], 3.0, "I");
  expect_wait(rig.times["open_inventory"][0], rig.times["pockets_full"][0], 0.9, "look");
  expect_wait(rig.times["close_inventory"][0], rig.times["rod_back"][0], 4.0, "rod key");
  expect_wait(rig.times["rod_back"][0], handed_back, 1.5, "hand back");
  EXPECT_EQ(bag.state(), "idle");

  EXPECT_EQ(core::dumps(rig.last("pockets_full")),
            R"({"event": "bag", "event_name": "pockets_full", "pockets": [12.5, 40.0]})");
  EXPECT_EQ(core::dumps(rig.last("close_inventory")),
            R"({"event": "bag", "event_name": "close_inventory", "reason": "done", "moved": 1})");
  EXPECT_EQ(rig.count(kX + kDown), 1);
  EXPECT_EQ(rig.count(kI + kDown), 2) << "open and close";
  EXPECT_EQ(rig.count(kRod + kDown), 1);
  EXPECT_EQ(rig.count(kCtrl + kDown), 1);
  EXPECT_EQ(rig.count("left down"), 1) << "the fish left with the Ctrl+click: no drag";
  // Two scroll passes of three notches over the pockets cell (5, 6).
  EXPECT_EQ(rig.count("cursor 1459,439"), 2);
  EXPECT_EQ(rig.count("wheel 0xffffff88"), 6);
  const std::vector<std::string> log = rig.sink->messages();
  EXPECT_NE(std::find(log.begin(), log.end(), R"(BAG pockets_full {"pockets": [12.5, 40.0]})"), log.end());
}

TEST(BagTransfer, OnlyTheBooleanTrueSwitchesItOn) {
  Rig rig;
  for (const core::Json& settings : {core::Json{{"enabled", 1}}, core::Json{{"enabled", "true"}}, core::Json::object(),
                                     core::Json::array({true}), core::Json(true)}) {
    BagTransfer bag(settings, &rig.channel, rig.clock, rig.log);
    EXPECT_FALSE(bag.enabled()) << core::dumps(settings);
    bag.request();
    for (int i = 0; i < 1000; ++i) ASSERT_FALSE(rig.step(bag));
  }
  EXPECT_TRUE(rig.injector.events().empty());
  EXPECT_TRUE(rig.channel.events().empty());
}

TEST(BagTransfer, RequestsWaitOutsideBusyPhasesAndRefusedKeysAreRetried) {
  Rig rig;
  rig.frames.add(no_fish(), "");
  BagTransfer bag = rig.transfer();
  bag.request();
  for (int i = 0; i < 1000; ++i) ASSERT_FALSE(rig.step(bag, i % 2 ? "reel" : "cast_power"));
  EXPECT_TRUE(rig.times.empty());
  rig.injector.set_key_result(false);
  for (int i = 0; i < 2000; ++i)
    ASSERT_TRUE(rig.step(bag, i < 10 ? "unknown" : "reel")) << "taken: the phase no longer counts";
  EXPECT_TRUE(rig.times.empty()) << "X refused again and again";
  rig.injector.set_key_result(true);
  ASSERT_TRUE(rig.step(bag, "hook"));
  EXPECT_EQ(rig.bag_events(), std::vector<std::string>{"rod_away"});
}

TEST(BagTransfer, AnInventoryNeverSeenIsLookedAtThreeTimes) {
  Rig rig;
  rig.frames.add(no_fish(), "");  // no readout, no fish
  BagTransfer bag = rig.transfer();
  bag.request();
  rig.run(bag);
  EXPECT_EQ(rig.count(kI + kDown), 3) << "no fourth I: the inventory is not closed";
  EXPECT_EQ(rig.frames.grabs, 3);
  EXPECT_EQ(core::dumps(rig.last("close_inventory")),
            R"({"event": "bag", "event_name": "close_inventory", "reason": "inventory_not_open"})");
  EXPECT_EQ(rig.count(kRod + kDown), 1) << "the rod comes back all the same";
}

TEST(BagTransfer, NoBackpackPausesTheTransfersForTheRun) {
  Rig rig;
  std::vector<scene::InventoryItem> items = full_backpack();
  items.push_back(pocket_fish(0, 2, 1));
  rig.frames.add(inventory(items), "");
  BagTransfer bag = rig.transfer();
  bag.request();
  rig.run(bag, 20.0);
  EXPECT_TRUE(bag.paused());
  EXPECT_EQ(rig.bag_events(),
            (std::vector<std::string>{"rod_away", "open_inventory", "pockets_full", "no_backpack", "bag_full"}));
  EXPECT_EQ(core::dumps(rig.last("no_backpack")),
            R"({"event": "bag", "event_name": "no_backpack", "moved": 0, "backpack": null})");
  EXPECT_EQ(core::dumps(rig.last("bag_full")), R"({"event": "bag_full", "moved": 0, "reason": "no_backpack"})");
  const auto sent = rig.injector.events().size();
  bag.request();
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(rig.step(bag, "reel"));
  EXPECT_EQ(rig.injector.events().size(), sent) << "a paused transfer does nothing";
  EXPECT_EQ(rig.count(kRod + kDown), 0);
}

// One transfer from request to hand-back with the given frames; the reasons of its end.
std::string transfer_once(Rig& rig, BagTransfer& bag, const std::vector<std::pair<cv::Mat, std::string>>& frames) {
  rig.frames.reset();
  for (const auto& [frame, text] : frames) rig.frames.add(frame, text);
  rig.channel.clear();
  bag.request();
  rig.run(bag);
  std::string ends;
  for (const std::string& e : rig.bag_events())
    if (e != "rod_away" && e != "open_inventory" && e != "pockets_full" && e != "rod_back" && e != "close_inventory")
      ends += e + " ";
  if (const core::Json close = rig.last("close_inventory"); !close.is_null())
    ends += close["reason"].get<std::string>();
  return ends;
}

TEST(BagTransfer, EmptyHandedTransfersCountTowardsAFullBackpack) {
  const cv::Mat& fish = one_fish();
  const std::vector<std::pair<cv::Mat, std::string>> no_room{{fish, "39.8/40"}};
  const std::vector<std::pair<cv::Mat, std::string>> room_then_none{
      {fish, "30/40"}, {fish, "30/40"}, {no_fish(), "30/40"}, {fish, "39.8/40"}};

  Rig rig;
  BagTransfer bag = rig.transfer();
  EXPECT_EQ(transfer_once(rig, bag, no_room), "backpack_try_once backpack_full_try_once");
  EXPECT_EQ(transfer_once(rig, bag, room_then_none), "backpack_heavy backpack_full_continue");
  EXPECT_EQ(core::dumps(rig.last("backpack_heavy")),
            R"({"event": "bag", "event_name": "backpack_heavy", "moved": 1, "backpack": [39.8, 40.0]})");
  EXPECT_EQ(transfer_once(rig, bag, no_room), "backpack_try_once backpack_full_try_once") << "the count was reset";
  // A rejected Ctrl+click (the window box moved) keeps the count.
  rig.desktop.set_box(kGame, platform::Box{10, 0, 1920, 1080});
  EXPECT_EQ(transfer_once(rig, bag, {{fish, "12.5/40"}}), "input_rejected");
  rig.desktop.set_box(kGame, kBox);
  EXPECT_EQ(transfer_once(rig, bag, no_room), "backpack_full bag_full ");
  EXPECT_EQ(core::dumps(rig.last("bag_full")), R"({"event": "bag_full", "moved": 0, "reason": "backpack_full"})");
  EXPECT_TRUE(bag.paused());
}

TEST(BagTransfer, AFishThatStaysIsDraggedToTheNextFreeCellThenCountsAsNoRoom) {
  Rig rig;
  rig.frames.add(one_fish(), "12.5/40");
  BagTransfer bag = rig.transfer();
  bag.request();
  rig.run(bag);
  EXPECT_EQ(rig.count("left down"), 4) << "two Ctrl+clicks and two drags";
  // The drags end on the backpack cells (0, 0) and then (1, 0), the first one failed.
  EXPECT_EQ(rig.count("cursor 261,581"), 1);
  EXPECT_EQ(rig.count("cursor 309,581"), 1);
  EXPECT_EQ(rig.last("close_inventory")["reason"], "backpack_full_try_once");
}

TEST(BagTransfer, TheDragMovesInTwelveStepsAndAlwaysLetsGo) {
  Rig rig;
  BagTransfer bag = rig.transfer();
  ASSERT_TRUE(bag.drag(rig.input, kBox, {100, 500}, {106, 500}));
  std::vector<std::string> expected{"cursor 100,500", "left down"};
  for (const int x : {100, 101, 102, 102, 102, 103, 104, 104, 104, 105, 106, 106})
    expected.push_back("cursor " + std::to_string(x) + ",500");
  expected.push_back("left up");
  EXPECT_EQ(rig.injector.events(), expected);

  rig.injector.clear();
  rig.injector.set_cursor_result(false);
  EXPECT_FALSE(bag.drag(rig.input, kBox, {100, 500}, {106, 500}));
  EXPECT_EQ(rig.injector.events(), std::vector<std::string>{}) << "refused before the button went down";
  rig.injector.set_cursor_result(true);
  rig.desktop.set_foreground(0x600001);
  EXPECT_FALSE(bag.drag(rig.input, kBox, {100, 500}, {106, 500}));
  EXPECT_EQ(rig.injector.events(), std::vector<std::string>{});
}

TEST(BagTransfer, SlowAnalysisDoesNotLetTheWatchdogCutTheGestures) {
  Rig rig;
  rig.frames.add(one_fish(), "12.5/40");
  rig.frames.analysis_seconds = 0.3;
  BagTransfer bag = rig.transfer();
  bag.request();
  while (rig.step(bag) && rig.count("left down") < 2) {}
  // The first move step: Ctrl down across the click, the drag's button held through its moves.
  const std::vector<std::string> all = rig.injector.events();
  const auto at = [&](const std::string& e, std::size_t from = 0) {
    return static_cast<std::size_t>(std::find(all.begin() + static_cast<long>(from), all.end(), e) - all.begin());
  };
  const std::size_t ctrl_down = at(kCtrl + kDown), click = at("left down"), click_up = at("left up", click);
  const std::size_t ctrl_up = at(kCtrl + kUp);
  ASSERT_LT(ctrl_down, click);
  EXPECT_LT(click_up, ctrl_up) << "Ctrl held across the click";
  const std::size_t press = at("left down", click_up + 1);
  ASSERT_LT(press, all.size());
  const std::size_t release = at("left up", press);
  ASSERT_LT(release, all.size());
  EXPECT_EQ(release - press, 13u) << "twelve cursor moves with the button down";
  EXPECT_EQ(all[release - 1], "cursor 261,581");
}

}  // namespace
