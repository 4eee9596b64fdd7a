// The phase controller over timed sequences of synthetic detections, with a recording hook timer
// in place of the peak hook timer.
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/profile_store.h"
#include "core/errors.h"
#include "core/json.h"
#include "engine/control/phase_controller.h"
#include "vision/detection.h"

namespace engine {
namespace {

// What the recording timer was asked, and what it answers.
struct HookScript {
  std::vector<std::string> calls;
  std::string answer = "release";
  core::Json details = core::Json{{"method", "scripted"}};
  std::optional<double> click_at;
  int made = 0;
};

class RecordingHookTimer final : public HookTimer {
 public:
  explicit RecordingHookTimer(HookScript& script) : s_(script) {}
  void on_phase(std::string_view phase, double now) override { s_.calls.push_back("on_phase " + std::string(phase)); }
  void clear_track() override { s_.calls.push_back("clear_track"); }
  std::string_view step(const vision::Detection& d, double now, double frame_age) override {
    s_.calls.push_back("step");
    return s_.answer;
  }
  const core::Json& details() const override { return s_.details; }
  std::optional<double> click_at() const override { return s_.click_at; }
  core::Json explain(const vision::Detection&, double, double, std::string_view) const override {
    return core::Json::object();
  }
  void observe_timing(const core::Json&) override {}
  void cast_sent(double, std::string_view) override {}

 private:
  HookScript& s_;
};

core::Json config(bool auto_cast = true, bool hold_moves_right = true) {
  core::Json cfg = app::ENGINE_CONFIG();
  cfg["auto_cast"] = auto_cast;
  cfg["hold_moves_right"] = hold_moves_right;
  return cfg;
}

struct Rig {
  explicit Rig(core::Json cfg = config())
      : controller(cfg, [this](const core::Json&) {
          ++script.made;
          return std::make_unique<RecordingHookTimer>(script);
        }) {}
  HookScript script;
  Controller controller;

  std::vector<std::string> take_calls() {
    std::vector<std::string> out;
    out.swap(script.calls);
    return out;
  }
};

vision::Detection detection(const char* phase, core::Json info = core::Json::object()) {
  return vision::Detection(phase, 0.9, 800, 900, std::move(info));
}

vision::Detection reel(double fish, double bar, core::Json extra = core::Json::object()) {
  core::Json info{{"fish", fish}, {"bar", bar}};
  for (auto& [k, v] : extra.items()) info[k] = v;
  return detection("reel", std::move(info));
}

vision::Detection white_aim() { return detection("cast", {{"aim_color", "white"}, {"cast_ready", true}}); }

vision::Detection ring(bool green, std::optional<double> circle = std::nullopt,
                       std::optional<double> target = std::nullopt) {
  core::Json info{{"green_ring", green}};
  if (circle) info["circle_radius"] = *circle;
  if (target) info["target_radius"] = *target;
  return detection("cast_power", std::move(info));
}

vision::Detection wave() { return detection("hook", {{"peaks", core::Json::array()}}); }

TEST(PhaseController, StaleFramesRelease) {
  Rig rig;
  rig.controller.step(reel(10.0, 0.0), 1.0, 0.1);  // age equal to the limit is acted on
  EXPECT_EQ(rig.controller.phase(), Phase::reel);
  ASSERT_TRUE(rig.controller.previous_reel());
  EXPECT_DOUBLE_EQ(rig.controller.previous_reel()->time, 0.9);
  EXPECT_TRUE(rig.controller.hold());  // 10 px to the right: push right

  rig.take_calls();
  const Action a = rig.controller.step(detection("cast", {{"aim_color", "white"}}), 1.0625, 0.1001);
  EXPECT_EQ(a, Action::release);
  EXPECT_EQ(rig.controller.reel_control_details(), (core::Json{{"reason", "stale_frame_no_control"}}));
  EXPECT_FALSE(rig.controller.previous_reel());
  EXPECT_FALSE(rig.controller.hold());
  EXPECT_EQ(rig.controller.phase(), Phase::reel);  // a stale frame shows no phase
  EXPECT_EQ(rig.controller.phase_since(), 1.0);
  EXPECT_EQ(rig.take_calls(), (std::vector<std::string>{"on_phase cast", "clear_track"}));

  // A negative age counts as 0: the frame time is the decision time.
  rig.controller.step(reel(10.0, 0.0), 2.0, -0.5);
  EXPECT_EQ(rig.controller.previous_reel()->time, 2.0);
}

TEST(PhaseController, ReelVelocitiesAreSmoothed) {
  Rig rig;
  // First reel frame after another phase: no sample interval, velocities 0.
  rig.controller.step(reel(50.0, 10.0), 1.0);
  EXPECT_EQ(rig.controller.bar_v(), 0.0);
  EXPECT_EQ(rig.controller.reel_control_details()["reaction_ms"], 45.0);
  // 4 px right in 0.016 s: 250 px/s raw, alpha = 1 - e^-0.64.
  rig.controller.step(reel(50.0, 14.0), 1.016);
  EXPECT_NEAR(rig.controller.bar_v(), 250.0 * (1.0 - std::exp(-0.64)), 1e-9);
  EXPECT_NEAR(rig.controller.bar_v(), 118.2, 0.05);
  EXPECT_EQ(rig.controller.fish_v(), 0.0);

  // A jump of 20 px within 0.01 s counts as 800 px/s.
  Rig jump;
  jump.controller.step(reel(50.0, 10.0), 1.0);
  jump.controller.step(reel(50.0, 30.0), 1.0 + 0.01);
  const double dt = (1.0 + 0.01) - 1.0;
  EXPECT_NEAR(jump.controller.bar_v(), 800.0 * (1.0 - std::exp(-dt / 0.025)), 1e-9);
}

TEST(PhaseController, SampleIntervalRange) {
  // Seen through the steering law's reaction time (no cadence yet): 45 ms + half the interval
  // up to 30 ms.
  struct Case {
    double second;
    double reaction_ms;
    bool velocities_kept;
  };
  const Case cases[] = {{0.25, 75.0, true}, {0.005, 47.5, true}, {0.3, 45.0, false}, {0.004, 45.0, false}};
  for (const Case& c : cases) {
    Rig rig;
    rig.controller.step(reel(50.0, 10.0), 0.0);
    rig.controller.step(reel(51.0, 12.0), c.second);
    EXPECT_EQ(rig.controller.reel_control_details()["reaction_ms"], c.reaction_ms) << c.second;
    EXPECT_EQ(rig.controller.bar_v() != 0.0, c.velocities_kept) << c.second;
    EXPECT_EQ(rig.controller.previous_reel()->time, c.second);
  }
}

TEST(PhaseController, BarScoreSetsTheObservationConfidence) {
  struct Case {
    core::Json extra;
    std::size_t samples;
  };
  const Case cases[] = {
      {core::Json{{"bar_score", 17.9}}, 0}, {core::Json{{"bar_score", 18.0}}, 1}, {core::Json::object(), 1}};
  for (const Case& c : cases) {
    Rig rig;
    rig.controller.step(reel(50.0, 10.0, c.extra), 1.0);
    EXPECT_EQ(rig.controller.reel_motion_model().samples().size(), c.samples) << c.extra.dump();
  }
}

TEST(PhaseController, ReelStateLivesOnlyOverReelFramesWithAReading) {
  Rig rig;
  rig.controller.step(reel(50.0, 10.0, {{"reel_stamp", 7}}), 1.0);
  const core::Json& details = rig.controller.reel_control_details();
  ASSERT_FALSE(details.empty());
  EXPECT_EQ(details.items().begin().key(), "method");
  EXPECT_EQ(std::prev(details.end()).key(), "braking_model_updates");
  EXPECT_EQ(details["braking_model_updates"], 0);
  EXPECT_EQ(rig.controller.reel_cadence().last_stamp(), 7);

  rig.take_calls();
  EXPECT_EQ(rig.controller.step(detection("reel"), 1.015625), Action::release);
  EXPECT_TRUE(rig.controller.reel_control_details().empty());
  EXPECT_FALSE(rig.controller.previous_reel());
  EXPECT_FALSE(rig.controller.hold());
  EXPECT_TRUE(rig.controller.reel_motion_model().samples().empty());
  EXPECT_FALSE(rig.controller.reel_cadence().last_stamp());
  EXPECT_EQ(rig.take_calls(), (std::vector<std::string>{"on_phase reel", "clear_track"}));
}

TEST(PhaseController, HookFramesGoToTheHookTimer) {
  Rig rig;
  // An empty hook reading is not shown to the timer; hook frames never clear its track.
  EXPECT_EQ(rig.controller.step(detection("hook"), 1.0), Action::release);
  EXPECT_EQ(rig.controller.step(wave(), 1.015625), Action::release);
  EXPECT_EQ(rig.take_calls(), (std::vector<std::string>{"on_phase hook", "on_phase hook", "step"}));
  EXPECT_TRUE(rig.controller.last_hook_details().empty());

  rig.script.answer = "hook_click";
  rig.script.click_at = 1.03125;
  EXPECT_EQ(rig.controller.step(wave(), 1.03125, 0.02), Action::hook_click);
  EXPECT_EQ(rig.controller.last_hook_details(), rig.script.details);
  EXPECT_EQ(rig.controller.hook_at(), 1.03125);

  // A planned click keeps the timer's planned moment.
  rig.script.answer = "hook_plan";
  rig.script.click_at = 1.09375;
  rig.script.details = {{"method", "planned"}};
  EXPECT_EQ(rig.controller.step(wave(), 1.046875), Action::hook_plan);
  EXPECT_EQ(rig.controller.hook_at(), 1.09375);
  EXPECT_EQ(rig.controller.last_hook_details()["method"], "planned");

  // The copy is the controller's own.
  rig.script.details["method"] = "changed";
  EXPECT_EQ(rig.controller.last_hook_details()["method"], "planned");

  rig.script.answer = "cast_click";
  EXPECT_THROW(rig.controller.step(wave(), 1.0625), core::CodedError);
}

// The calls into the hook timer over one cycle: on_phase on every frame, clear_track on stale,
// cast, cast_power and reel frames, step only on hook frames with a reading.
TEST(PhaseController, HookTimerCallsOverACycle) {
  Rig rig;
  struct Seen {
    vision::Detection d;
    double age;
    std::vector<std::string> calls;
  };
  const std::vector<Seen> frames = {
      {detection("unknown"), 0.0, {"on_phase unknown"}},
      {white_aim(), 0.0, {"on_phase cast", "clear_track"}},
      {ring(false), 0.0, {"on_phase cast_power", "clear_track"}},
      {detection("unknown"), 0.0, {"on_phase unknown"}},
      {wave(), 0.0, {"on_phase hook", "step"}},
      {wave(), 0.2, {"on_phase hook", "clear_track"}},  // stale
      {detection("hook"), 0.0, {"on_phase hook"}},
      {reel(40.0, 10.0), 0.0, {"on_phase reel"}},
      {detection("reel"), 0.0, {"on_phase reel", "clear_track"}},
  };
  double t = 10.0;
  for (const Seen& f : frames) {
    rig.controller.step(f.d, t, f.age);
    EXPECT_EQ(rig.take_calls(), f.calls) << f.d.phase << " at " << t;
    t += 0.015625;
  }
}

TEST(PhaseController, PhaseChangesAndReset) {
  Rig rig;
  EXPECT_EQ(rig.script.made, 1);
  rig.controller.step(detection("unknown"), 5.0);
  EXPECT_EQ(rig.controller.phase_since(), 0.0);  // "unknown" after a reset is no change
  rig.controller.step(wave(), 5.5);
  EXPECT_EQ(rig.controller.phase(), Phase::hook);
  EXPECT_EQ(rig.controller.phase_since(), 5.5);
  rig.controller.step(wave(), 5.75);
  EXPECT_EQ(rig.controller.phase_since(), 5.5);

  rig.controller.reset();
  EXPECT_EQ(rig.script.made, 2);
  EXPECT_EQ(rig.controller.phase(), Phase::unknown);
  EXPECT_EQ(rig.controller.last_cast(), -100.0);
  EXPECT_FALSE(rig.controller.hook_at());
}

// A fresh frame at t and the decision expected for it.
struct Frame {
  double t;
  vision::Detection d;
  Action expected;
};

void run(Rig& rig, const std::vector<Frame>& frames) {
  for (const Frame& f : frames) {
    EXPECT_EQ(action_text(rig.controller.step(f.d, f.t)), action_text(f.expected)) << f.d.phase << " at " << f.t;
  }
}

TEST(PhaseController, CastReadyClick) {
  const vision::Detection red_ready = detection("cast", {{"aim_color", "red"}, {"cast_ready", true}});
  {
    // White for 0.12 s (0.15 here) gives the click; a ready frame of another colour neither
    // clicks nor restarts the spell.
    Rig rig;
    run(rig, {{0.0, white_aim(), Action::release},
              {0.05, red_ready, Action::release},
              {0.10, white_aim(), Action::release},
              {0.15, white_aim(), Action::cast_click},
              {0.20, white_aim(), Action::release}});
    EXPECT_EQ(rig.controller.last_cast(), 0.15);
    EXPECT_TRUE(rig.controller.cast_ready_clicked());
  }
  {
    // A gap of more than 0.25 s between ready frames starts a new spell.
    Rig rig;
    run(rig, {{0.0, white_aim(), Action::release},
              {0.3, white_aim(), Action::release},
              {0.375, white_aim(), Action::release},
              {0.4375, white_aim(), Action::cast_click}});
  }
  {
    // A frame that is not ready ends the spell.
    Rig rig;
    run(rig, {{0.0, white_aim(), Action::release},
              {0.0625, detection("cast", {{"aim_color", "white"}}), Action::release},
              {0.125, white_aim(), Action::release},
              {0.25, white_aim(), Action::cast_click}});
  }
  {
    // After the click: "unknown" does not re-arm, a hook frame does; the next click needs more
    // than 1.0 s since the previous one.
    Rig rig;
    run(rig, {{1.0, white_aim(), Action::release},
              {1.125, white_aim(), Action::cast_click},
              {1.25, detection("unknown"), Action::release},
              {1.375, white_aim(), Action::release},
              {1.5, white_aim(), Action::release},
              {1.625, wave(), Action::release},
              {1.75, white_aim(), Action::release},
              {2.0, white_aim(), Action::release},
              {2.125, white_aim(), Action::release},  // exactly 1.0 s after the click
              {2.140625, white_aim(), Action::cast_click}});
  }
  {
    // A click the game did not act on: the ready picture stays, with or without a spell of
    // "unknown" frames in between; 2.0 s after the click it is asked for again.
    for (const bool unknown_between : {false, true}) {
      Rig rig;
      run(rig, {{0.0, white_aim(), Action::release}, {0.125, white_aim(), Action::cast_click}});
      for (double t = 0.25; t < 1.5; t += 0.125)
        run(rig, {{t, unknown_between ? detection("unknown") : white_aim(), Action::release}});
      for (double t = 1.5; t < 2.125; t += 0.125) run(rig, {{t, white_aim(), Action::release}});
      run(rig, {{2.125, white_aim(), Action::cast_click}});
      EXPECT_TRUE(rig.controller.cast_ready_clicked());
      EXPECT_EQ(rig.controller.last_cast(), 2.125);
    }
  }
  {
    // The engine did not deliver the click: it is asked for again, still more than 1.0 s after
    // the click that was asked for.
    Rig rig;
    run(rig, {{3.0, white_aim(), Action::release}, {3.125, white_aim(), Action::cast_click}});
    rig.controller.cast_click_undelivered("cast");
    EXPECT_FALSE(rig.controller.cast_ready_clicked());
    for (double t = 3.25; t <= 4.125; t += 0.125) run(rig, {{t, white_aim(), Action::release}});
    run(rig, {{4.140625, white_aim(), Action::cast_click}});
  }
  {
    Rig rig(config(/*auto_cast=*/false));
    run(rig, {{0.0, white_aim(), Action::release},
              {0.5, white_aim(), Action::release},
              {0.75, ring(true), Action::release},
              {0.8125, ring(true), Action::release}});
  }
}

TEST(PhaseController, PowerClick) {
  {
    // Green but 10 px outside the target: wait 0.05 s.
    Rig rig;
    run(rig, {{2.0, ring(true, 60.0, 50.0), Action::release},
              {2.046875, ring(true, 60.0, 50.0), Action::release},
              {2.0625, ring(true, 60.0, 50.0), Action::cast_click},
              {2.078125, ring(true, 55.0, 50.0), Action::release}});
    EXPECT_EQ(rig.controller.last_cast(), 2.0625);
  }
  for (const auto& [circle, target] : std::vector<std::pair<std::optional<double>, std::optional<double>>>{
           {55.0, 50.0}, {std::nullopt, 50.0}, {60.0, std::nullopt}}) {
    Rig rig;
    run(rig, {{2.0, ring(true, circle, target), Action::cast_click}});
  }
  {
    // Re-armed only after 0.12 s without green and 0.7 s since the click.
    Rig rig;
    run(rig, {{1.0, ring(true), Action::cast_click},
              {1.5, ring(false), Action::release},
              {1.625, ring(false), Action::release},  // 0.125 dark, 0.625 since the click
              {1.6875, ring(true), Action::release},
              {1.75, ring(false), Action::release},  // a new dark spell
              {1.8125, ring(false), Action::release},
              {1.875, ring(false), Action::release},  // 0.125 dark, 0.875 since the click
              {1.890625, ring(true), Action::cast_click}});
  }
  {
    // "unknown" keeps the click flag, "cast" clears it.
    Rig rig;
    run(rig, {{1.0, ring(true), Action::cast_click},
              {1.015625, detection("unknown"), Action::release},
              {1.03125, ring(true), Action::release}});
    EXPECT_TRUE(rig.controller.cast_power_clicked());
    run(rig, {{1.046875, detection("cast"), Action::release}, {1.0625, ring(true), Action::cast_click}});
  }
  {
    // The engine did not deliver it: the next green frame clicks, the green spell remembered.
    Rig rig;
    run(rig, {{1.0, ring(true, 60.0, 50.0), Action::release}, {1.0625, ring(true, 60.0, 50.0), Action::cast_click}});
    rig.controller.cast_click_undelivered("cast_power");
    EXPECT_EQ(rig.controller.cast_green_since(), 1.0);
    run(rig, {{1.078125, ring(true, 60.0, 50.0), Action::cast_click}});
  }
}

TEST(PhaseController, ViewMirrorsTheFields) {
  Rig rig;
  rig.controller.step(ring(true), 1.0);
  rig.controller.step(ring(false), 1.25);
  rig.controller.step(reel(40.0, 10.0), 1.5);
  rig.controller.step(reel(40.0, 14.0), 1.515625);
  const reports::ControlView v = rig.controller.view();
  EXPECT_EQ(v.cfg, &rig.controller.cfg());
  EXPECT_EQ(v.last_cast, 1.0);
  EXPECT_EQ(v.phase_since, 1.5);
  EXPECT_EQ(v.bar_v, rig.controller.bar_v());
  EXPECT_NE(v.bar_v, 0.0);
  EXPECT_EQ(v.fish_v, 0.0);
  EXPECT_FALSE(v.cast_power_clicked);
  EXPECT_FALSE(v.cast_dark_since);
  EXPECT_EQ(v.reel_control_details, &rig.controller.reel_control_details());
}

TEST(PhaseController, PeakHookTimerBehindTheInterface) {
  Controller controller(config());
  EXPECT_EQ(controller.step(wave(), 1.0), Action::release);
  const core::Json why = controller.hook_experiment().explain(wave(), 1.0, 0.0, "release");
  EXPECT_EQ(why["action"], "release");
  EXPECT_EQ(why["visible_peaks"], 0);
}

TEST(PhaseController, ActionAndPhaseTexts) {
  EXPECT_EQ(action_text(Action::release), "release");
  EXPECT_EQ(action_text(Action::hold), "hold");
  EXPECT_EQ(action_text(Action::hook_plan), "hook_plan");
  EXPECT_EQ(action_text(Action::hook_click), "hook_click");
  EXPECT_EQ(action_text(Action::cast_click), "cast_click");
  for (const char* text : {"unknown", "cast", "cast_power", "hook", "reel"}) {
    EXPECT_EQ(phase_text(phase_from_text(text)), text);
  }
  EXPECT_EQ(phase_from_text("result"), Phase::unknown);
  EXPECT_EQ(action_from_text("hook_plan"), Action::hook_plan);
  EXPECT_FALSE(action_from_text("hooked"));
}

}  // namespace
}  // namespace engine
