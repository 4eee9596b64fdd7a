// The tracking hook timer: wave tracking with the measured speed, the post-cast wait and phase
// bookkeeping, and the click windows of the strategies "end", "peak" and onset.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hook_test_peaks.h"
#include "vision/hook/hook_timing.h"
#include "vision/hook/variant_hook_timing.h"

namespace {

using hook_test::config;
using hook_test::hook_frame;
using hook_test::wave_at;
using hook_test::wave_peak;
using vision::kHookClick;
using vision::kHookRelease;
using vision::VariantHookTiming;

core::Json one(const core::Json& peak) { return core::Json::array({peak}); }

core::Json with_mode(const char* mode, core::Json overrides = core::Json::object()) {
  overrides["variant_mode"] = mode;
  return config(overrides);
}

double track_distance(const VariantHookTiming& t) { return t.track()->peak.at("distance"); }

core::Json baseline_with_wait() {
  core::Json cfg = hook_test::baseline_config();
  cfg["variant_wait_seconds"] = 0.5;
  return cfg;
}

TEST(VariantHookTiming, WithoutVariantModeItIsTheBaselineTimer) {
  vision::HookTiming baseline(hook_test::baseline_config());
  VariantHookTiming variant(baseline_with_wait());
  EXPECT_EQ(variant.mode(), "baseline");
  const struct {
    core::Json peaks;
    double now;
  } frames[] = {{one(wave_peak(25.0, 12.0, 40.0)), 7.0},
                {one(wave_peak(5.0, -10.0, 20.0)), 7.03125},  // crossed: clicks
                {one(wave_peak(4.0, -11.0, 20.0)), 7.0625},   // consumed
                {one(wave_peak(10.0, -2.0, 20.0)), 7.75},     // new wave, cooldown
                {one(wave_peak(10.0, -2.0, 20.0)), 8.25}};    // clicks
  std::vector<std::string> actions;
  for (const auto& f : frames) {
    const std::string_view action = variant.step(hook_frame(f.peaks), f.now);
    EXPECT_EQ(action, baseline.step(hook_frame(f.peaks), f.now));
    EXPECT_EQ(variant.click_at(), baseline.click_at());
    EXPECT_EQ(variant.details(), baseline.details());
    actions.emplace_back(action);
  }
  EXPECT_EQ(actions, (std::vector<std::string>{"release", "hook_click", "release", "release", "hook_click"}));
  EXPECT_FALSE(variant.track());  // the tracking record is never used

  // The phase bookkeeping does nothing; a reported cast still starts the wait.
  variant.on_phase("hook", 9.0);
  variant.on_phase("cast", 9.5);
  EXPECT_FALSE(variant.wait_until());
  EXPECT_EQ(variant.last_phase(), "unknown");
  variant.cast_sent(10.0, "cast");
  EXPECT_EQ(variant.cast_at(), 10.0);
  EXPECT_EQ(variant.wait_until(), 10.5);
}

TEST(VariantHookTiming, StaleReelAndEmptyFramesReleaseAndDropTheTrack) {
  const vision::Detection reel("reel", 0.9, 5, 5, core::Json{{"peaks", one(wave_at(30.0))}});
  const vision::Detection empty("hook", 0.9, 5, 5);
  for (int which = 0; which < 3; ++which) {
    VariantHookTiming timer(config());
    ASSERT_EQ(timer.step(hook_frame(one(wave_at(30.0))), 1.0), kHookRelease);
    ASSERT_TRUE(timer.track());
    const std::string_view action = which == 0   ? timer.step(hook_frame(one(wave_at(20.0))), 1.125, 0.15)
                                    : which == 1 ? timer.step(reel, 1.125)
                                                 : timer.step(empty, 1.125);
    EXPECT_EQ(action, kHookRelease) << which;
    EXPECT_FALSE(timer.track()) << which;
  }
}

TEST(VariantHookTiming, PostCastWaitHoldsTrackingBack) {
  VariantHookTiming timer(config({{"variant_wait_seconds", 0.5}}));
  timer.cast_sent(10.0, "cast");
  EXPECT_EQ(timer.remaining_wait(10.25), 0.25);
  EXPECT_EQ(timer.step(hook_frame(one(wave_at(0.0))), 10.25), kHookRelease);
  EXPECT_FALSE(timer.track());
  EXPECT_EQ(timer.remaining_wait(10.5), 0.0);
  timer.step(hook_frame(one(wave_at(30.0))), 10.5);
  ASSERT_TRUE(timer.track());

  // Without a reported cast the first hook frame starts the wait.
  VariantHookTiming uncast(config({{"variant_wait_seconds", 0.5}}));
  EXPECT_EQ(uncast.remaining_wait(20.0), 0.0);
  EXPECT_EQ(uncast.step(hook_frame(one(wave_at(0.0))), 20.0), kHookRelease);
  EXPECT_EQ(uncast.wait_until(), 20.5);
  EXPECT_FALSE(uncast.track());
}

TEST(VariantHookTiming, PhaseBookkeepingClearsOnEnteringTheCastPhase) {
  VariantHookTiming timer(config({{"variant_wait_seconds", 0.25}}));
  timer.cast_sent(1.0, "cast");
  timer.step(hook_frame(one(wave_at(30.0))), 2.0);
  ASSERT_TRUE(timer.track());
  EXPECT_EQ(timer.last_phase(), "hook");

  // "reel" and "result" forget the wait and the cast, not the track.
  timer.on_phase("reel", 2.5);
  EXPECT_FALSE(timer.wait_until());
  EXPECT_FALSE(timer.cast_at());
  EXPECT_TRUE(timer.track());

  // Entering the cast phase forgets the track too.
  timer.on_phase("hook", 3.0);
  EXPECT_EQ(timer.wait_until(), 3.25);
  timer.cast_sent(3.5, "hook");
  timer.step(hook_frame(one(wave_at(30.0))), 4.0);
  timer.on_phase("cast", 4.5);
  EXPECT_FALSE(timer.wait_until());
  EXPECT_FALSE(timer.cast_at());
  EXPECT_FALSE(timer.track());

  // "cast_power" right after "cast" is no new entry.
  timer.cast_sent(4.75, "cast");
  timer.on_phase("cast_power", 5.0);
  EXPECT_EQ(timer.cast_at(), 4.75);
  EXPECT_EQ(timer.wait_until(), 5.0);

  // "unknown" in between does not count as leaving the hook phase.
  timer.on_phase("hook", 6.0);
  timer.on_phase("unknown", 6.125);
  EXPECT_EQ(timer.last_phase(), "hook");
  timer.on_phase("cast", 6.25);
  EXPECT_FALSE(timer.cast_at());
  EXPECT_EQ(timer.last_phase(), "cast");
}

TEST(VariantHookTiming, OnlyValidLargeWavesWithTheirTailAtMostSixPixelsPastStartATrack) {
  struct Case {
    const char* name;
    const char* key;
    core::Json value;  // null with key "": the wave as made
    bool starts;
  } cases[] = {
      {"tail -6.0", "exit_distance", -6.0, true},
      {"tail -6.1", "exit_distance", -6.1, false},
      {"13 wide", "width", 13, false},
      {"14 wide", "width", 14, true},
      {"below wave_min_height", "height", 11.5, false},
      {"height none", "height", nullptr, false},
      {"distance text", "distance", "5", false},
      {"distance infinite", "distance", INFINITY, false},
      {"not large", "large_wave", false, false},
      {"large verdict not a boolean", "large_wave", 1, false},
      {"no onset", "onset_distance", core::Json(), false},
  };
  for (const Case& c : cases) {
    core::Json peak = wave_peak(-20.0, -30.0, -6.0);
    if (std::string(c.name) == "no onset") peak.erase("onset_distance");
    else peak[c.key] = c.value;
    VariantHookTiming timer(config());
    timer.step(hook_frame(one(peak)), 1.0);
    EXPECT_EQ(timer.track().has_value(), c.starts) << c.name;
  }
}

TEST(VariantHookTiming, NewTrackTakesTheLargeWaveWhoseTargetIsNearestTheNeedle) {
  VariantHookTiming nearer(config());
  nearer.step(hook_frame({wave_at(5.0), wave_at(-3.0)}), 1.0);
  EXPECT_EQ(track_distance(nearer), -3.0);
  VariantHookTiming first(config());
  first.step(hook_frame({wave_at(-12.0), wave_at(12.0)}), 1.0);  // neither in the click window
  EXPECT_EQ(track_distance(first), -12.0);
  EXPECT_EQ(first.track()->id, 1);
  EXPECT_EQ(first.track()->to_json().dump(), core::Json({{"id", 1},
                                                         {"peak", wave_at(-12.0)},
                                                         {"at", 1.0},
                                                         {"previous", nullptr},
                                                         {"previous_at", nullptr},
                                                         {"fired", false},
                                                         {"confirmed_at", 1.0},
                                                         {"max_height", 28.0},
                                                         {"confirmed_size_method", "relative_pulses"},
                                                         {"confirmed_height_ratio", 3.5},
                                                         {"shade_ok", false}})
                                                 .dump());
}

TEST(VariantHookTiming, TrackFollowsThePositionExpectedFromTheMeasuredSpeed) {
  // Profiles moving 10 samples in 0.05 s: -200 px/s. Expected 20 - 200 x 0.05 = 10.0 with a
  // tolerance of 10: of the peaks at 12.0 and -1.0 only 12.0 matches.
  VariantHookTiming timer(config());
  timer.step(hook_frame(one(wave_at(20.0)), hook_test::moving_profile(0)), 1.0);
  timer.step(hook_frame({wave_at(-1.0), wave_at(12.0)}, hook_test::moving_profile(10)), 1.05);
  ASSERT_TRUE(timer.motion().velocity());
  EXPECT_NEAR(*timer.motion().velocity(), -200.0, 0.01);
  ASSERT_TRUE(timer.track());
  EXPECT_EQ(timer.track()->id, 1);
  EXPECT_EQ(track_distance(timer), 12.0);
  EXPECT_EQ(timer.track()->previous->at("distance"), 20.0);
  EXPECT_EQ(timer.track()->previous_at, 1.0);
  EXPECT_EQ(timer.track()->at, 1.05);
}

TEST(VariantHookTiming, WithoutASpeedTheTrackExpectsItsLastPositionWithinEighteenPixels) {
  const struct {
    double next;
    bool same_track;
  } cases[] = {{3.0, true}, {2.0, true}, {1.5, false}, {26.0, true}, {27.0, false}};
  for (const auto& c : cases) {
    VariantHookTiming timer(config());
    timer.step(hook_frame(one(wave_at(20.0))), 1.0);
    timer.step(hook_frame(one(wave_at(c.next))), 1.0625);
    ASSERT_TRUE(timer.track()) << c.next;  // a large wave that does not match starts a new track
    EXPECT_EQ(timer.track()->id, c.same_track ? 1 : 2) << c.next;
    EXPECT_EQ(track_distance(timer), c.next);
  }
}

TEST(VariantHookTiming, FrameAtTheSameTimeOrMoreThan018SecondsLaterDropsTheTrack) {
  const struct {
    double gap;
    int id;
  } cases[] = {{0.0, 2}, {0.171875, 1}, {0.1875, 2}};
  for (const auto& c : cases) {
    VariantHookTiming timer(config());
    timer.step(hook_frame(one(wave_at(20.0))), 1.0);
    timer.step(hook_frame(one(wave_at(15.0))), 1.0 + c.gap);
    EXPECT_EQ(timer.track()->id, c.id) << c.gap;  // the same wave may start the new track
  }
}

TEST(VariantHookTiming, BridgeKeepsTheTrackOverFramesWithoutValidPeaks) {
  core::Json narrow = wave_at(10.0);
  narrow["width"] = 6;
  const vision::Detection without_valid = hook_frame(one(narrow));
  for (bool bridge : {true, false}) {
    VariantHookTiming timer(config({{"peak_bridge_empty_geometry", bridge}}));
    timer.step(hook_frame(one(wave_at(20.0))), 1.0);
    EXPECT_EQ(timer.step(without_valid, 1.09375), kHookRelease);
    EXPECT_EQ(timer.track().has_value(), bridge) << bridge;
    if (!bridge) continue;
    EXPECT_EQ(timer.track()->at, 1.0);  // unchanged
    timer.step(without_valid, 1.203125);
    EXPECT_FALSE(timer.track());
  }
}

TEST(VariantHookTiming, CompensationProjectsAtMost0045SecondsAndSixPixelsLeft) {
  const struct {
    std::optional<double> velocity;
    double age;
    double expected;
  } cases[] = {{-400.0, 0.03, -6.0},      {-100.0, 0.1, -4.5},  {-100.0, 0.02, -2.0},
               {std::nullopt, 0.03, 0.0}, {-200.0, -0.01, 0.0}, {std::nullopt, -0.01, 0.0}};
  for (const auto& c : cases) {
    const double got = VariantHookTiming::capture_compensation(c.velocity, c.age);
    EXPECT_DOUBLE_EQ(got, c.expected) << c.age;
    EXPECT_FALSE(std::signbit(got) && got == 0.0) << "negative zero";
  }
}

TEST(VariantHookTiming, LargeConfirmationExpiresAfter03Seconds) {
  // Large at 5.00, then medium readings; at the needle at 5.30 (clicks) or at 5.31 (released,
  // the track goes on).
  for (const auto& [last, clicks] : {std::pair{5.30, true}, std::pair{5.31, false}}) {
    VariantHookTiming timer(config());
    timer.step(hook_frame(one(wave_peak(12.0, -4.0, 26.0))), 5.0);
    timer.step(hook_frame(one(wave_peak(6.0, -9.0, 20.0, 14.0, false))), 5.15);
    const auto at_needle = one(wave_peak(0.0, -15.0, 14.0, 14.0, false));
    EXPECT_EQ(timer.step(hook_frame(at_needle), last) == kHookClick, clicks) << last;
    ASSERT_TRUE(timer.track());
    EXPECT_EQ(timer.track()->confirmed_at, 5.0);
    EXPECT_EQ(track_distance(timer), 0.0);
  }
}

TEST(VariantHookTiming, CooldownAndFiredTracksHoldFurtherClicksBack) {
  VariantHookTiming timer(config());
  ASSERT_EQ(timer.step(hook_frame(one(wave_at(0.0))), 100.0), kHookClick);
  EXPECT_EQ(timer.click_at(), 100.0);
  // The fired track releases; dropped (same time) and restarted on the same wave, the cooldown
  // still holds it.
  EXPECT_EQ(timer.step(hook_frame(one(wave_at(-1.0))), 100.03125), kHookRelease);
  EXPECT_TRUE(timer.track()->fired);
  EXPECT_EQ(timer.step(hook_frame(one(wave_at(-1.0))), 100.03125), kHookRelease);
  EXPECT_EQ(timer.track()->id, 2);
  EXPECT_FALSE(timer.track()->fired);
  EXPECT_FALSE(timer.click_at());
  // A new wave ready 1.0 s after the click waits; 1.125 s after it clicks.
  EXPECT_EQ(timer.step(hook_frame(one(wave_at(1.0))), 101.0), kHookRelease);
  EXPECT_EQ(timer.step(hook_frame(one(wave_at(0.0))), 101.125), kHookClick);
  EXPECT_EQ(timer.track()->id, 3);
  EXPECT_EQ(timer.last_attempt(), 101.125);
}

TEST(VariantHookTiming, EndStrategyClicksWhenTheTrailingEndIsJustShortOfTheNeedle) {
  const struct {
    double distance, exit;
    bool clicks;
  } cases[] = {{-8.0, 4.0, true}, {-8.0, 7.0, false}, {1.0, 4.0, false}, {-8.0, 0.0, true}};
  for (const auto& c : cases) {
    VariantHookTiming timer(with_mode("end"));
    const auto action = timer.step(hook_frame(one(wave_peak(c.distance, -20.0, c.exit))), 2.0);
    EXPECT_EQ(action == kHookClick, c.clicks) << c.distance << " " << c.exit;
    if (!c.clicks) continue;
    const core::Json& d = timer.details();
    EXPECT_EQ(d["method"], "tracked_large_wave_end");
    EXPECT_EQ(d["position"], "end");
    EXPECT_EQ(d["seconds_since_cast"], nullptr);
    EXPECT_EQ(d["target_distance"], c.exit);
  }
}

TEST(VariantHookTiming, ClickDetailsListEveryKeyInOrder) {
  VariantHookTiming timer(config({{"variant_wait_seconds", 0.0}}));
  timer.cast_sent(0.5, "cast");
  core::Json peak = wave_peak(1.5, -10.0, 15.0);
  peak["shade_ratio"] = 1.25;
  peak["shade_ok"] = true;
  ASSERT_EQ(timer.step(hook_frame(one(peak)), 1.25, 0.0125), kHookClick);
  const core::Json expected = {{"method", "tracked_large_wave_peak"},
                               {"position", "peak"},
                               {"input", "left_click_only"},
                               {"planned_delay_ms", 0.0},
                               {"track_id", 1},
                               {"frame_age_ms", 12.5},
                               {"velocity", nullptr},
                               {"motion_correlation", 0.0},
                               {"capture_compensation_px", 0.0},
                               {"target_distance", 1.5},
                               {"projected_distance", 1.5},
                               {"onset_distance", -10.0},
                               {"exit_distance", 15.0},
                               {"apex_distance", 1.5},
                               {"height", 28.0},
                               {"confirmed_large_height", 28.0},
                               {"width", 30},
                               {"confirmed_size_method", "relative_pulses"},
                               {"confirmed_height_ratio", 3.5},
                               {"height_ratio", 3.5},
                               {"small_pulse_height", 8.0},
                               {"size_method", "relative_pulses"},
                               {"wait_seconds", 0.0},
                               {"seconds_since_cast", 0.75},
                               {"shade_filter", false},
                               {"shade_ok", true},
                               {"shade_ratio", 1.25}};
  EXPECT_EQ(timer.details().dump(), expected.dump());
}

TEST(VariantHookTiming, PeakStrategyWindowAroundTheApex) {
  const struct {
    double apex;
    double early;
    bool clicks;
  } cases[] = {{1.5, 2.0, true}, {3.0, 2.0, false}, {3.0, 4.0, true}, {-8.0, 2.0, true}, {-9.0, 2.0, false}};
  for (const auto& c : cases) {
    VariantHookTiming timer(config({{"peak_window_early_pixels", c.early}}));
    const auto action = timer.step(hook_frame(one(wave_peak(c.apex, -10.0, 15.0))), 3.0);
    EXPECT_EQ(action == kHookClick, c.clicks) << c.apex << " " << c.early;
  }
  // Apex -9.0 right after a frame that saw the apex at 6.0, right of the needle: crossed.
  VariantHookTiming timer(config());
  EXPECT_EQ(timer.step(hook_frame(one(wave_peak(6.0, -4.0, 21.0))), 3.0), kHookRelease);
  EXPECT_EQ(timer.step(hook_frame(one(wave_peak(-9.0, -10.0, 15.0))), 3.03125), kHookClick);
  // The needle must lie within the wave.
  VariantHookTiming outside(config());
  EXPECT_EQ(outside.step(hook_frame(one(wave_peak(1.0, 0.5, 15.0))), 3.0), kHookRelease);
}

TEST(VariantHookTiming, OnsetStrategyNeedsTheCentreStillThreePixelsAhead) {
  const struct {
    double distance;
    bool clicks;
  } cases[] = {{10.0, true}, {3.0, true}, {2.0, false}};
  for (const auto& c : cases) {
    VariantHookTiming timer(with_mode("onset"));
    EXPECT_EQ(timer.step(hook_frame(one(wave_peak(c.distance, -2.0, 25.0))), 3.0) == kHookClick, c.clicks)
        << c.distance;
  }
  // Onset -12.0 only right after a frame that saw the onset right of the needle.
  VariantHookTiming fresh(with_mode("onset"));
  EXPECT_EQ(fresh.step(hook_frame(one(wave_peak(10.0, -12.0, 25.0))), 3.0), kHookRelease);
  VariantHookTiming crossed(with_mode("onset"));
  crossed.step(hook_frame(one(wave_peak(25.0, 3.0, 40.0))), 3.0);
  EXPECT_EQ(crossed.step(hook_frame(one(wave_peak(10.0, -12.0, 25.0))), 3.03125), kHookClick);
  EXPECT_EQ(crossed.details()["method"], "tracked_large_wave_onset");
}

TEST(VariantHookTiming, TrackIdsNeverRepeat) {
  VariantHookTiming timer(config());
  std::vector<long long> ids;
  for (int round = 0; round < 3; ++round) {
    timer.step(hook_frame(one(wave_at(30.0))), 1.0 + round);
    ids.push_back(timer.track()->id);
    if (round == 0) timer.clear_track();
    if (round == 1) timer.reset();
  }
  EXPECT_EQ(ids, (std::vector<long long>{1, 2, 3}));
  EXPECT_EQ(timer.track_serial(), 3);
}

}  // namespace
