// The simulated game's rules driven on explicit time: a player that reads only the view catches
// every fish; every way of losing a cycle ends it as the engine expects; the line readout; long
// advance gaps stepping through the timeouts in order; reel physics independent of the call rate.
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/json.h"
#include "rules/game_rules.h"
#include "rules_test_support.h"
#include "scene/scene_geometry.h"

namespace simgame {
namespace {

using core::Json;

using test::kAim;
using test::kFrame;
using test::kKeep;
using test::kRelease;

// The events as short lines: "state water start", "cast good", "hook hooked", ...
struct Recorder : test::EventRecord {
  std::vector<std::string> lines(std::size_t from = 0) const {
    std::vector<std::string> out;
    for (std::size_t i = from; i < events.size(); ++i) {
      const auto& [name, f] = events[i];
      std::string line = name;
      if (name == "state") line += " " + f["state"].get<std::string>() + " " + f["reason"].get<std::string>();
      if (name == "cast") line += f["good"].get<bool>() ? " good" : " bad";
      if (name == "hook") line += f["hooked"].get<bool>() ? " hooked" : " missed";
      if (name == "reel_end") line += f["caught"].get<bool>() ? " caught" : " lost";
      if (name == "choice") line += " " + f["button"].get<std::string>();
      if (name == "cycle_end") line += " " + f["outcome"].get<std::string>();
      out.push_back(line);
    }
    return out;
  }
};

RulesSettings seeded(std::uint64_t seed) {
  RulesSettings s;
  s.seed = seed;
  return s;
}

// A game on explicit time and a player that acts only on what the view shows.
struct Game {
  explicit Game(const RulesSettings& s) : rules(s, rec.sink(), 0.0) {}

  void click(cv::Point2d where) {
    rules.left_button(true, where, t);
    rules.left_button(false, where, t);
  }
  void hold(bool down) {
    if (down != held) rules.left_button(down, {960.0, 540.0}, t);
    held = down;
  }
  void frame() {
    t += kFrame;
    rules.advance(t);
  }
  const GameView& view() const { return rules.view(); }

  // One frame of perfect play on the current view.
  void act() {
    const GameView& v = view();
    switch (v.stage) {
      case Stage::ready:
        click(kAim);
        break;
      case Stage::cast_power:
        if (v.rings.ring_colour == scene::RingColour::green) click(kAim);
        break;
      case Stage::waiting:
      case Stage::bite:
        if (!v.readout.locked && std::stod(v.readout.text) >= lock_at) rules.lock_key(t);
        for (const scene::BiteWave& w : v.bite_line.waves) {
          // A large wave (shade 180) with its apex at the needle; waves move <= 5.4 columns a frame.
          if (v.stage == Stage::bite && w.shade == 180 && std::abs(w.left + 20 - 152) <= 4) {
            clicked_apex = w.left + 20 - 152;
            click(kAim);
            break;
          }
        }
        break;
      case Stage::reel: {
        // Hold while the marker lies right of where the bar is heading.
        const double bar = view().reel.bar_left + 31.0;
        const double marker = view().reel.marker_left + 3.0;
        const double velocity = std::isnan(last_bar) ? 0.0 : (bar - last_bar) / kFrame;
        last_bar = bar;
        hold(marker - bar - 0.1 * velocity > 0.0);
        return;
      }
      case Stage::result:
        click(kKeep);
        break;
      case Stage::water:
        break;
    }
    last_bar = NAN;
    hold(false);
  }

  // Plays perfectly, frame by frame, until the game shows `stage` (acting on nothing more).
  bool play_until(Stage stage, double limit = 60.0) {
    const double end = t + limit;
    while (t < end) {
      frame();
      if (view().stage == stage) return true;
      act();
    }
    return false;
  }
  // Plays one whole cycle perfectly.
  bool play_cycle(double limit = 60.0) {
    const int before = rules.cycles();
    const double end = t + limit;
    while (t < end && rules.cycles() == before) {
      frame();
      act();
    }
    return rules.cycles() == before + 1;
  }

  Recorder rec;
  GameRules rules;
  double t = 0.0;
  bool held = false;
  double lock_at = 1.5;  // metres
  double last_bar = NAN;
  int clicked_apex = 0;  // apex minus needle in the view at the hook click
};

const std::vector<std::string> kCaughtCycle{"state water start",
                                            "state cast_power start",
                                            "cast good",
                                            "state water good_cast",
                                            "state waiting good_cast",
                                            "line_lock",
                                            "state bite bite",
                                            "hook hooked",
                                            "state water hooked",
                                            "state reel hooked",
                                            "reel_end caught",
                                            "state water caught",
                                            "state result caught",
                                            "choice keep",
                                            "cycle_end caught",
                                            "state water choice",
                                            "state ready choice"};

TEST(GameRules, PerfectPlayerCatchesEveryFish) {
  for (std::uint64_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    Game g(seeded(seed));
    for (int cycle = 0; cycle < 3; ++cycle) {
      const std::size_t from = g.rec.events.size();
      ASSERT_TRUE(g.play_cycle());
      g.play_until(Stage::ready, 1.0);
      EXPECT_EQ(g.rec.lines(from), kCaughtCycle);
      const Json hook = g.rec.named("hook", from).at(0);
      EXPECT_NEAR(hook["apex_offset"].get<double>(), g.clicked_apex, 0.51);
      EXPECT_GE(hook["speed"].get<double>(), seeded(seed).wave_speed_min);  // the cycle's wave speed
      EXPECT_LE(hook["speed"].get<double>(), seeded(seed).wave_speed_max);
      EXPECT_EQ(g.rec.named("cast", from).at(0)["green"], true);
      EXPECT_NEAR(g.rec.named("line_lock", from).at(0)["meters"].get<double>(), 1.5, 0.05);
      EXPECT_EQ(g.rec.named("reel_end", from).at(0)["progress"], 1.0);
      EXPECT_EQ(g.rec.named("cycle_end", from).at(0)["cycles"], cycle + 1);
    }
    EXPECT_EQ(g.rules.cycles(), 3);
  }
}

// A deaf bite takes no press: the perfect player's hook click is lost, the waves pass and the
// cycle ends as a missed bite; the first cast press on the ready stage after it is lost too, the
// next one casts, and the bite after that hooks as usual.
TEST(GameRules, DeafBiteLosesItsPressesAndTheNextCastPress) {
  RulesSettings s = seeded(4);
  s.deaf_bites = {2};
  Game g(s);
  ASSERT_TRUE(g.play_cycle());
  const std::size_t from = g.rec.events.size();
  ASSERT_TRUE(g.play_cycle());
  ASSERT_TRUE(g.play_until(Stage::ready, 5.0));
  const std::vector<std::string> lines = g.rec.lines(from);
  EXPECT_TRUE(g.rec.named("hook", from).empty());
  ASSERT_FALSE(g.rec.named("press_ignored", from).empty());
  for (const Json& press : g.rec.named("press_ignored", from)) EXPECT_EQ(press, (Json{{"bite", 2}, {"stage", "bite"}}));
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
            (std::vector<std::string>{"cycle_end missed_bite", "state water waves_passed", "state ready waves_passed"}));

  const std::size_t ready = g.rec.events.size();
  g.act();  // the cast press, lost
  EXPECT_EQ(g.rec.named("press_ignored", ready), (std::vector<Json>{Json{{"bite", 2}, {"stage", "ready"}}}));
  EXPECT_EQ(g.view().stage, Stage::ready);
  g.frame();
  g.act();  // taken
  EXPECT_EQ(g.rec.lines(ready).back(), "state water start");
  ASSERT_TRUE(g.play_cycle());
  EXPECT_EQ(g.rec.named("cycle_end", ready).at(0)["outcome"], "caught");
}

// The marker is green exactly while the bar covers it (the engine rejects a green marker outside
// the bar), and the view keeps the HUD's fixed geometry.
TEST(GameRules, ReelMarkerIsGreenOnlyUnderTheBar) {
  Game g(seeded(7));
  ASSERT_TRUE(g.play_until(Stage::reel));
  int green = 0, red = 0;
  while (g.view().stage == Stage::reel) {
    const scene::ReelHud& hud = g.view().reel;
    EXPECT_EQ(hud.anchor, scene::default_word_anchor("reel"));
    EXPECT_EQ(hud.bar_width, 62);
    EXPECT_GE(hud.bar_left, -50);
    EXPECT_LE(hud.bar_left + hud.bar_width, 250);
    const double gap = std::fabs(hud.marker_left + hud.marker_width / 2.0 - (hud.bar_left + 31.0));
    if (hud.marker_colour == scene::MarkerColour::green) {
      EXPECT_LE(gap, 32.0);
      ++green;
    } else {
      EXPECT_EQ(hud.marker_colour, scene::MarkerColour::red);
      EXPECT_GE(gap, 30.0);
      ++red;
    }
    g.act();
    g.frame();
  }
  EXPECT_GT(green, 60);
  EXPECT_GT(red, 5);  // the bar starts far left of the marker
}

struct FailCase {
  const char* name;
  Stage reach;                      // played perfectly up to this stage
  std::function<void(Game&)> play;  // then this
  std::vector<std::string> tail;    // the events from reaching the stage until ready
  std::function<void(const Recorder&, std::size_t)> check;
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

class GameRulesFailing : public ::testing::TestWithParam<FailCase> {};

TEST_P(GameRulesFailing, EndsTheCycleAsExpected) {
  const FailCase& c = GetParam();
  Game g(seeded(3));
  ASSERT_TRUE(g.play_until(c.reach));
  const std::size_t from = g.rec.events.size();
  c.play(g);
  ASSERT_TRUE(g.play_until(Stage::ready, 60.0));
  EXPECT_EQ(g.rec.lines(from), c.tail);
  EXPECT_EQ(g.rules.cycles(), 1);
  if (c.check) c.check(g.rec, from);
}

INSTANTIATE_TEST_SUITE_P(
    Plays, GameRulesFailing,
    ::testing::Values(
        FailCase{"PressOnOrangeRing",
                 Stage::cast_power,
                 [](Game& g) { g.click(kAim); },
                 {"cast bad", "cycle_end bad_cast", "state water bad_cast", "state ready bad_cast"},
                 [](const Recorder& r, std::size_t from) {
                   const Json cast = r.named("cast", from).at(0);
                   EXPECT_EQ(cast["green"], false);
                   EXPECT_LT(cast["radius"].get<int>(), 34);
                   EXPECT_EQ(r.named("cycle_end", from).at(0)["cycles"], 1);
                 }},
        FailCase{"NoPressOnTheRings",
                 Stage::cast_power,
                 [](Game& g) { g.rules.advance(g.t += 3.0); },
                 {"cast bad", "cycle_end bad_cast", "state water no_press", "state ready no_press"},
                 [](const Recorder& r, std::size_t from) { EXPECT_EQ(r.named("cast", from).at(0)["radius"], 100); }},
        FailCase{"PressWhileWaiting",
                 Stage::waiting,
                 [](Game& g) { g.click(kAim); },
                 {"hook missed", "cycle_end missed_bite", "state water missed_bite", "state ready missed_bite"},
                 [](const Recorder& r, std::size_t from) {
                   EXPECT_TRUE(r.named("hook", from).at(0)["apex_offset"].is_null());
                 }},
        FailCase{"PressWithTheApexFarFromTheNeedle",
                 Stage::bite,
                 [](Game& g) { g.click(kAim); },
                 {"hook missed", "cycle_end missed_bite", "state water missed_bite", "state ready missed_bite"},
                 [](const Recorder& r, std::size_t from) {
                   EXPECT_GT(r.named("hook", from).at(0)["apex_offset"].get<double>(), 100.0);
                 }},
        FailCase{"NoPressInTheBite",
                 Stage::bite,
                 [](Game& g) { g.rules.advance(g.t += 10.0); },
                 {"cycle_end missed_bite", "state water waves_passed", "state ready waves_passed"},
                 {}},
        FailCase{
            "NeverHoldingInTheReel",
            Stage::reel,
            [](Game& g) {
              while (g.view().stage == Stage::reel && g.t < 120.0) g.frame();
            },
            {"reel_end lost", "cycle_end lost", "state water lost", "state ready lost"},
            [](const Recorder& r, std::size_t from) { EXPECT_EQ(r.named("reel_end", from).at(0)["progress"], 0.0); }},
        FailCase{"ClicksBesideTheButtonsAreIgnored",
                 Stage::result,
                 [](Game& g) {
                   for (const cv::Point2d p :
                        {cv::Point2d{100, 100}, cv::Point2d{1000, 835}, cv::Point2d{878, 811}, cv::Point2d{966, 835}}) {
                     g.click(p);
                     g.frame();
                     EXPECT_EQ(g.view().stage, Stage::result);
                   }
                   g.rules.lock_key(g.t);
                   g.click(kRelease);
                 },
                 {"choice release", "cycle_end caught", "state water choice", "state ready choice"},
                 {}}),
    [](const ::testing::TestParamInfo<FailCase>& info) { return std::string(info.param.name); });

// Explicit times: ready press at 0, rings from 0.3, press at 0.8 (radius 40), waiting from 1.1.
void cast_well(GameRules& rules, double at) {
  rules.left_button(true, kAim, at);
  rules.left_button(false, kAim, at);
  rules.advance(at + 0.8);
  ASSERT_EQ(rules.view().rings.ring_radius, 40);
  ASSERT_EQ(rules.view().rings.ring_colour, scene::RingColour::green);
  rules.left_button(true, kAim, at + 0.8);
  rules.left_button(false, kAim, at + 0.8);
  rules.advance(at + 1.1 + 1e-9);  // waiting begins 0.3 s after the press
  ASSERT_EQ(rules.stage(), Stage::waiting);
}

TEST(GameRules, LineReadoutRunsOutLocksAndRestartsEveryCast) {
  Recorder rec;
  GameRules rules(seeded(5), rec.sink(), 0.0);
  cast_well(rules, 0.0);
  EXPECT_EQ(rules.view().readout.text, "0.0m/150.0m");
  EXPECT_FALSE(rules.view().readout.locked);
  EXPECT_TRUE(rules.view().readout.label);
  rules.advance(2.6);
  EXPECT_EQ(rules.view().readout.text, "1.2m/150.0m");
  rules.lock_key(2.6);
  EXPECT_TRUE(rules.view().readout.locked);
  ASSERT_EQ(rec.named("line_lock").size(), 1u);
  EXPECT_EQ(rec.named("line_lock")[0]["meters"], 1.2);
  rules.lock_key(3.0);  // already locked
  EXPECT_EQ(rec.named("line_lock").size(), 1u);
  rules.advance(3.85);  // the bite comes 2.8 to 4.0 s after waiting began, the line stays
  EXPECT_EQ(rules.view().readout.text, "1.2m/150.0m");
  ASSERT_TRUE(rules.stage() == Stage::waiting || rules.stage() == Stage::bite);
  double t = 3.85;
  while (rules.stage() == Stage::waiting) rules.advance(t += 0.01);
  ASSERT_EQ(rules.stage(), Stage::bite);
  EXPECT_EQ(rules.view().readout.text, "1.2m/150.0m");
  EXPECT_TRUE(rules.view().readout.locked);

  // Miss the bite, then the next good cast runs the line out from 0 again, unlocked.
  rules.left_button(true, kAim, t);
  rules.left_button(false, kAim, t);
  rules.advance(6.0);
  ASSERT_EQ(rules.stage(), Stage::ready);
  cast_well(rules, 6.0);
  EXPECT_EQ(rules.view().readout.text, "0.0m/150.0m");
  EXPECT_FALSE(rules.view().readout.locked);
  rules.advance(7.1 + 2.0);
  EXPECT_EQ(rules.view().readout.text, "1.6m/150.0m");
}

TEST(GameRules, LineStopsAtItsMaximumAndLocksDuringTheBite) {
  RulesSettings s = seeded(2);
  s.line_speed = 10.0;
  s.line_maximum = 25.0;
  Recorder rec;
  GameRules rules(s, rec.sink(), 0.0);
  cast_well(rules, 0.0);
  rules.advance(1.1 + 4.0);
  ASSERT_EQ(rules.stage(), Stage::bite);
  EXPECT_EQ(rules.view().readout.text, "25.0m/25.0m");
  rules.lock_key(1.1 + 4.0);
  EXPECT_EQ(rec.named("line_lock").at(0)["meters"], 25.0);
  EXPECT_TRUE(rules.view().readout.locked);
}

TEST(GameRules, LongGapsStepThroughEveryTimeoutInOrder) {
  Recorder rec;
  GameRules rules(seeded(9), rec.sink(), 0.0);
  rules.left_button(true, kAim, 0.0);
  rules.advance(0.5);  // water until 0.3, then 0.2 s of rings
  ASSERT_EQ(rules.stage(), Stage::cast_power);
  EXPECT_EQ(rules.view().rings.ring_radius, 28);
  EXPECT_EQ(rules.view().rings.ring_colour, scene::RingColour::orange);
  EXPECT_EQ(rules.view().rings.target_radius, 40);
  rules.advance(10.0);  // the ring ends at 2.3, water until 2.6
  EXPECT_EQ(rules.stage(), Stage::ready);
  EXPECT_EQ(rec.lines(),
            (std::vector<std::string>{"state water start", "state cast_power start", "cast bad", "cycle_end bad_cast",
                                      "state water no_press", "state ready no_press"}));
  rules.left_button(false, kAim, 10.0);

  // From a good cast straight through the bite and the passing waves in one call.
  const std::size_t from = rec.events.size();
  cast_well(rules, 10.0);
  rules.lock_key(11.1 + 2.5);  // before the bite, which comes 2.8 to 4.0 s into waiting
  rules.advance(60.0);
  EXPECT_EQ(rules.stage(), Stage::ready);
  EXPECT_EQ(rec.lines(from), (std::vector<std::string>{"state water start", "state cast_power start", "cast good",
                                                       "state water good_cast", "state waiting good_cast", "line_lock",
                                                       "state bite bite", "cycle_end missed_bite",
                                                       "state water waves_passed", "state ready waves_passed"}));
  // Input while the water shows is ignored.
  rules.left_button(true, kAim, 60.0);
  rules.lock_key(60.1);
  rules.left_button(true, kAim, 60.2);
  EXPECT_EQ(rules.stage(), Stage::water);
  rules.advance(60.3);
  EXPECT_EQ(rules.stage(), Stage::cast_power);
  EXPECT_EQ(rules.view().rings.ring_radius, 20);
}

// The bite line: pulses from the start of waiting, the bite 2.8 to 4.0 s into it, then two or three
// humps sliding in at the strip's right end 90 to 150 columns apart, all at one speed.
TEST(GameRules, BiteWavesSlideInFromTheRightEnd) {
  const std::vector<int> hump = scene::hump_wave(0, 40, 28, 180).heights;
  for (std::uint64_t seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(seed);
    Recorder rec;
    GameRules rules(seeded(seed), rec.sink(), 0.0);
    cast_well(rules, 0.0);
    double t = 1.1 + 1e-9;
    int pulses_seen = 0;
    while (rules.stage() == Stage::waiting) {
      for (const scene::BiteWave& w : rules.view().bite_line.waves) {
        EXPECT_EQ(w.shade, 200);
        EXPECT_EQ(w.heights, std::vector<int>(4, 7));
        EXPECT_LT(w.left, 300);
        EXPECT_GT(w.left, -4);
      }
      pulses_seen = std::max<int>(pulses_seen, rules.view().bite_line.waves.size());
      rules.advance(t += kFrame);
    }
    EXPECT_GE(pulses_seen, 2);
    EXPECT_LE(pulses_seen, 6);
    ASSERT_EQ(rules.stage(), Stage::bite);
    EXPECT_GE(t, 1.1 + 2.8);
    EXPECT_LE(t, 1.1 + 4.0 + kFrame);

    std::vector<int> first_lefts;  // the first hump's left column, frame by frame
    std::size_t most = 0;
    bool first_gone = false;
    for (; rules.stage() == Stage::bite; rules.advance(t += kFrame)) {
      std::vector<int> lefts;
      for (const scene::BiteWave& w : rules.view().bite_line.waves) {
        if (w.shade != 180) continue;
        EXPECT_EQ(w.heights, hump);
        lefts.push_back(w.left);
      }
      if (lefts.empty()) continue;
      if (first_lefts.empty()) {
        EXPECT_GE(lefts[0], 290);
      }
      first_gone = first_gone || lefts.size() < most;  // it left the strip: lefts[0] is the next
      if (!first_gone) first_lefts.push_back(lefts[0]);
      for (std::size_t i = 1; i < lefts.size(); ++i) {
        EXPECT_GE(lefts[i] - lefts[i - 1], 89);
        EXPECT_LE(lefts[i] - lefts[i - 1], 151);
        EXPECT_LT(lefts[i], 300);
      }
      most = std::max(most, lefts.size());
    }
    EXPECT_GE(most, 1u);  // the later humps may not have entered when the first one has passed
    ASSERT_GE(first_lefts.size(), 10u);
    const double speed = (first_lefts.front() - first_lefts.back()) / ((first_lefts.size() - 1) * kFrame);
    EXPECT_GE(speed, 195.0);
    EXPECT_LE(speed, 325.0);
    // Unhooked, the bite ends once the last apex is 22 columns past the needle.
    EXPECT_EQ(rec.lines().back(), "state water waves_passed");
  }
}

// The reel starts as the closed-loop test's bar: at column 10 at rest, pushed at 1500 px/s^2
// against a drag of 3/s; the marker stands at 100 and the progress drains from 0.3 meanwhile.
TEST(GameRules, ReelStartsWithTheClosedLoopPhysics) {
  Game g(seeded(6));
  ASSERT_TRUE(g.play_until(Stage::bite));
  while (g.view().stage == Stage::bite) {
    g.act();
    if (g.view().stage != Stage::bite) break;
    g.frame();
  }
  ASSERT_EQ(g.view().stage, Stage::water);  // the hook click was now; the reel comes 0.3 s later
  const double start = g.t + 0.3;
  g.rules.left_button(true, kAim, g.t);  // held through the water: the reel takes it as it is
  g.rules.advance(start);
  ASSERT_EQ(g.view().stage, Stage::reel);
  EXPECT_EQ(g.view().reel.bar_left, 10 - 31);
  EXPECT_EQ(g.view().reel.marker_left, 97);
  EXPECT_EQ(g.view().reel.marker_colour, scene::MarkerColour::red);
  EXPECT_EQ(g.view().reel.progress, 0.3);
  EXPECT_EQ(g.view().reel.progress_colour, scene::MarkerColour::green);
  g.rules.advance(start + 0.2);
  // x(t) = 10 + (a/k) (t - (1 - e^(-kt)) / k) with a = 1500, k = 3.
  const double expected = 10.0 + 500.0 * (0.2 - (1.0 - std::exp(-0.6)) / 3.0);
  EXPECT_NEAR(g.view().reel.bar_left + 31, expected, 1.0);
  EXPECT_NEAR(g.view().reel.progress, 0.3 - 0.15 * 0.2, 0.005);
  EXPECT_EQ(g.view().reel.marker_left, 97);  // still for the first second
  // Released, it falls back to the track's left stop and rests there.
  g.rules.left_button(false, kAim, start + 0.2);
  g.rules.advance(start + 0.9);
  EXPECT_EQ(g.view().reel.bar_left, -50);
}

// Bar, marker and progress after the same input at different advance rates.
TEST(GameRules, ReelPhysicsDoesNotDependOnTheAdvanceRate) {
  struct Run {
    Game game{seeded(11)};
    std::vector<std::pair<int, int>> samples;  // bar_left, marker_left at every 60 Hz frame
    double progress = 0.0;
  };
  const std::vector<double> toggles{0.25, 0.45, 0.8, 0.95, 1.3, 1.42};
  auto run = [&](Run& r, int per_frame) {
    ASSERT_TRUE(r.game.play_until(Stage::reel));
    const double start = r.game.t;
    bool down = true;
    std::size_t next = 0;
    r.game.rules.left_button(true, kAim, start);
    for (int k = 1; k <= 90 * per_frame; ++k) {
      const double t = start + k * (kFrame / per_frame);
      while (next < toggles.size() && start + toggles[next] <= t) {
        down = !down;
        r.game.rules.left_button(down, kAim, start + toggles[next++]);
      }
      r.game.rules.advance(t);
      ASSERT_EQ(r.game.rules.stage(), Stage::reel);
      if (k % per_frame == 0) r.samples.emplace_back(r.game.view().reel.bar_left, r.game.view().reel.marker_left);
    }
    r.progress = r.game.view().reel.progress;
  };
  Run slow, fast;
  run(slow, 1);
  run(fast, 4);
  ASSERT_EQ(slow.samples.size(), fast.samples.size());
  int moved = 0;
  for (std::size_t i = 0; i < slow.samples.size(); ++i) {
    EXPECT_NEAR(slow.samples[i].first, fast.samples[i].first, 1) << i;
    EXPECT_NEAR(slow.samples[i].second, fast.samples[i].second, 1) << i;
    if (i > 0) moved += std::abs(slow.samples[i].first - slow.samples[i - 1].first);
  }
  EXPECT_GT(moved, 200);  // the bar really travelled
  EXPECT_NEAR(slow.progress, fast.progress, 0.01);
}

TEST(GameRules, ResultShowsTheInventoryBandWhenFull) {
  RulesSettings s = seeded(4);
  s.inventory_full = true;
  Game g(s);
  ASSERT_TRUE(g.play_until(Stage::result));
  EXPECT_TRUE(g.view().inventory_full);
  EXPECT_EQ(stage_name(g.view().stage), "result");
}

}  // namespace
}  // namespace simgame
