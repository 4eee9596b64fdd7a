// The baseline hook timer: a large wave's onset at the needle (or just past it between two frames)
// is clicked once, with the cooldown, the new-wave rules and the size and shade filters.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/errors.h"
#include "hook_test_peaks.h"
#include "vision/hook/hook_timing.h"

namespace {

using hook_test::config;
using hook_test::hook_frame;
using hook_test::wave_at;
using hook_test::wave_peak;
using vision::HookTiming;
using vision::kHookClick;
using vision::kHookRelease;

// One frame of a scripted sequence: its peaks, decision time and frame age.
struct Frame {
  core::Json peaks;
  double now;
  double age = 0.0;
};

std::vector<std::string> run(HookTiming& timer, const std::vector<Frame>& frames) {
  std::vector<std::string> actions;
  for (const Frame& f : frames) actions.emplace_back(timer.step(hook_frame(f.peaks), f.now, f.age));
  return actions;
}

core::Json one(const core::Json& peak) { return core::Json::array({peak}); }

TEST(BaselineHookTiming, LargeWaveAtEntryClicksWithItsDetailsThenIsConsumed) {
  HookTiming timer(config());
  core::Json peak = wave_peak(10.0, -2.5, 20.0);
  peak["width"] = 31;
  ASSERT_EQ(timer.step(hook_frame(one(peak)), 50.0, 0.0125), kHookClick);
  EXPECT_EQ(timer.click_at(), 50.0);
  EXPECT_EQ(timer.last_attempt(), 50.0);
  const core::Json expected = {{"method", "visible_large_wave_entry"},
                               {"position", "entry"},
                               {"input", "left_click_only"},
                               {"planned_delay_ms", 0.0},
                               {"frame_age_ms", 12.5},
                               {"onset_distance", -2.5},
                               {"height", 28.0},
                               {"width", 31},
                               {"height_ratio", 3.5},
                               {"small_pulse_height", 8.0},
                               {"size_method", "relative_pulses"},
                               {"shade_filter", false},
                               {"shade_ratio", nullptr},
                               {"shade_kind", "unknown"},
                               {"shade_ok", false},
                               {"previous_onset_distance", nullptr}};
  EXPECT_EQ(timer.details(), expected);
  EXPECT_EQ(timer.details().dump(), expected.dump());  // key order and value kinds too

  // The same wave 0.02 s later at -6.0: consumed, no second click; the planned click is gone.
  EXPECT_EQ(timer.step(hook_frame(one(wave_peak(6.0, -6.0, 16.0))), 50.02), kHookRelease);
  EXPECT_FALSE(timer.click_at());
  EXPECT_EQ(timer.details(), expected);
}

TEST(BaselineHookTiming, EntryWindowRunsFromMinusThreeToZero) {
  for (double onset : {-3.0, -1.5, 0.0}) {
    HookTiming timer(config());
    EXPECT_EQ(timer.step(hook_frame(one(wave_peak(10.0, onset, 20.0))), 5.0), kHookClick) << onset;
  }
  for (double onset : {-3.0625, 0.0625, 8.0}) {
    HookTiming timer(config());
    EXPECT_EQ(timer.step(hook_frame(one(wave_peak(10.0, onset, 20.0))), 5.0), kHookRelease) << onset;
  }
}

TEST(BaselineHookTiming, OnsetThatJumpedPastTheEntryWindowIsCaughtWhileThePeakHasNotPassed) {
  // Previous onset 12.0, now -10.0; the frames 1/32 s or 13/64 s apart.
  struct Case {
    double peak_distance;
    double gap;
    std::string second;
  } cases[] = {
      {5.0, 0.03125, "hook_click"},   // crossed
      {-1.0, 0.03125, "release"},     // the peak itself has passed the needle
      {5.0, 0.203125, "release"},     // more than 0.15 s between the frames
      {0.0, 0.15625, "release"},      // just beyond 0.15 s
      {0.0, 0.140625, "hook_click"},  // peak exactly at the needle, within 0.15 s
  };
  for (const Case& c : cases) {
    HookTiming timer(config());
    const auto actions = run(
        timer, {{one(wave_peak(25.0, 12.0, 40.0)), 7.0}, {one(wave_peak(c.peak_distance, -10.0, 20.0)), 7.0 + c.gap}});
    EXPECT_EQ(actions, (std::vector<std::string>{"release", c.second})) << c.peak_distance << " " << c.gap;
    if (c.second == "hook_click") {
      EXPECT_EQ(timer.details()["previous_onset_distance"], 12.0);
    }
  }
}

TEST(BaselineHookTiming, LargeRuleUsesTheVerdictOrTheHeightFloor) {
  struct Case {
    const char* name;
    core::Json large_wave;  // null: the record has no verdict
    double height;
    int wave_min_height;
    bool clicks;
  } cases[] = {
      {"no verdict, floor 24", nullptr, 24.0, 12, true},
      {"no verdict, below 24", nullptr, 23.5, 12, false},
      {"no verdict, floor raised to 30", nullptr, 29.5, 30, false},
      {"no verdict, at raised floor", nullptr, 30.0, 30, true},
      {"verdict false, tall", false, 30.0, 12, false},
      {"verdict true, low", true, 5.0, 12, true},
  };
  for (const Case& c : cases) {
    HookTiming timer(config({{"wave_min_height", c.wave_min_height}}));
    core::Json peak = wave_peak(10.0, -1.0, 20.0, c.height);
    if (c.large_wave.is_null()) peak.erase("large_wave");
    else peak["large_wave"] = c.large_wave;
    EXPECT_EQ(timer.step(hook_frame(one(peak)), 3.0) == kHookClick, c.clicks) << c.name;
  }
}

TEST(BaselineHookTiming, MediumReadingBelongsToTheLargeWaveFor015Seconds) {
  // Large at onset 30, then a medium reading (height 14) 20 pixels further on.
  for (const auto& [gap, joins] : {std::pair{0.140625, true}, std::pair{0.15625, false}}) {
    HookTiming timer(config());
    timer.step(hook_frame(one(wave_peak(40.0, 30.0, 50.0))), 2.0);
    timer.step(hook_frame(one(wave_peak(-1.0, 10.0, 5.0, 14.0, false))), 2.0 + gap);
    EXPECT_EQ(timer.previous()->distance, joins ? 10.0 : 30.0) << gap;
    EXPECT_EQ(timer.large_seen_at(), 2.0);
  }
  // More than 20 pixels from the last sighting: not the same wave.
  HookTiming timer(config());
  timer.step(hook_frame(one(wave_peak(40.0, 30.0, 50.0))), 2.0);
  timer.step(hook_frame(one(wave_peak(0.0, 9.5, 5.0, 14.0, false))), 2.0625);
  EXPECT_EQ(timer.previous()->distance, 30.0);
}

TEST(BaselineHookTiming, FramesWithoutALargeCandidateLeaveTheTrackAlone) {
  HookTiming timer(config());
  timer.step(hook_frame(one(wave_peak(40.0, 30.0, 50.0))), 1.0);
  const auto seen = timer.previous();
  // All peaks small, 0.5 s later (no large sighting within 0.15 s).
  EXPECT_EQ(timer.step(hook_frame(one(wave_peak(0.0, -2.0, 5.0, 30.0, false))), 1.5), kHookRelease);
  // Targets at or beyond -40 are never candidates.
  EXPECT_EQ(timer.step(hook_frame(one(wave_peak(0.0, -45.0, 5.0))), 1.5), kHookRelease);
  EXPECT_EQ(timer.step(hook_frame(one(wave_peak(0.0, -40.0, 5.0))), 1.5), kHookRelease);
  // Not a hook frame, or an empty info map.
  vision::Detection reel("reel", 0.9, 10, 10, core::Json{{"peaks", one(wave_at(0.0))}});
  EXPECT_EQ(timer.step(reel, 1.5), kHookRelease);
  EXPECT_EQ(timer.step(vision::Detection("hook", 0.9, 1, 1), 1.5), kHookRelease);
  ASSERT_TRUE(timer.previous());
  EXPECT_EQ(timer.previous()->at, seen->at);
  EXPECT_EQ(timer.previous()->distance, seen->distance);
  // Just inside the floor: a candidate (tracked, not clicked).
  EXPECT_EQ(timer.step(hook_frame(one(wave_peak(0.0, -39.5, 5.0))), 1.5), kHookRelease);
  EXPECT_EQ(timer.previous()->distance, -39.5);
}

TEST(BaselineHookTiming, StaleFrameEmptiesTheTrack) {
  HookTiming timer(config());
  timer.step(hook_frame(one(wave_peak(40.0, 30.0, 50.0))), 1.0);
  EXPECT_EQ(timer.step(hook_frame(one(wave_peak(10.0, -1.0, 20.0))), 1.25, 0.15), kHookRelease);
  EXPECT_FALSE(timer.previous());
  EXPECT_FALSE(timer.large_seen_at());
}

TEST(BaselineHookTiming, NewWaveAfterAGapOrAJumpIsClickableAgainOnceTheCooldownHasPassed) {
  HookTiming timer(config());
  const auto at_entry = one(wave_peak(10.0, -2.0, 20.0));
  // Clicked at 10.0; the wave is back 0.5 s later (a new wave), 1.0 s after the click: cooldown.
  // 0.5 s after that (1.5 s after the click) it clicks.
  EXPECT_EQ(run(timer, {{at_entry, 10.0}, {at_entry, 10.5}, {at_entry, 11.0}, {at_entry, 11.5}}),
            (std::vector<std::string>{"hook_click", "release", "release", "hook_click"}));

  // A jump of more than 20 pixels to the right starts a new wave at once.
  HookTiming jumped(config());
  EXPECT_EQ(run(jumped, {{at_entry, 20.0}, {one(wave_peak(40.0, 19.0, 50.0)), 21.25}, {at_entry, 21.265625}}),
            (std::vector<std::string>{"hook_click", "release", "hook_click"}));
}

TEST(BaselineHookTiming, DistinctShadeIsRequiredWhenConfigured) {
  const core::Json cfg = config({{"require_distinct_shade", true}});
  core::Json peak = wave_peak(10.0, -2.0, 20.0);
  peak.erase("shade_ok");
  HookTiming without(cfg);
  EXPECT_EQ(without.step(hook_frame(one(peak)), 4.0), kHookRelease);
  peak["shade_ok"] = true;
  HookTiming with(cfg);
  EXPECT_EQ(with.step(hook_frame(one(peak)), 4.0), kHookClick);
  EXPECT_EQ(with.details()["shade_filter"], true);
}

TEST(BaselineHookTiming, TargetFallsBackToEntryThenCentreAndTheNearestCandidateWins) {
  core::Json peak = wave_peak(7.0, -20.0, 9.0);
  EXPECT_EQ(HookTiming::target_distance(peak), -20.0);
  peak.erase("onset_distance");
  EXPECT_EQ(HookTiming::target_distance(peak), -17.0);  // entry_distance
  peak.erase("entry_distance");
  EXPECT_EQ(HookTiming::target_distance(peak), 7.0);

  // Two candidates equally near the needle: the first in the list is chosen.
  HookTiming right_first(config());
  EXPECT_EQ(right_first.step(hook_frame({wave_peak(20.0, 1.0, 30.0), wave_peak(9.0, -1.0, 20.0)}), 1.0), kHookRelease);
  EXPECT_EQ(right_first.previous()->distance, 1.0);
  HookTiming left_first(config());
  EXPECT_EQ(left_first.step(hook_frame({wave_peak(9.0, -1.0, 20.0), wave_peak(20.0, 1.0, 30.0)}), 1.0), kHookClick);
  EXPECT_EQ(left_first.details()["onset_distance"], -1.0);
}

TEST(BaselineHookTiming, MissingRequiredConfigurationKeyIsRefused) {
  core::Json cfg = config();
  cfg.erase("hook_cooldown_seconds");
  try {
    HookTiming timer(cfg);
    FAIL() << "constructed without hook_cooldown_seconds";
  } catch (const core::CodedError& e) {
    EXPECT_EQ(e.code(), "config_key_missing");
  }
}

}  // namespace
