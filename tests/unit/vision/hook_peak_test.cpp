// The peak hook timer: the forced click-window options, medium waves when any size is wanted,
// the target behind the apex, and the per-frame explanation with its reason codes.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hook_test_peaks.h"
#include "vision/hook/hook_timing.h"
#include "vision/hook/peak_hook_timing.h"

namespace {

using hook_test::config;
using hook_test::hook_frame;
using hook_test::wave_at;
using hook_test::wave_peak;
using vision::Detection;
using vision::kHookClick;
using vision::kHookRelease;
using vision::PeakHookTiming;

core::Json one(const core::Json& peak) { return core::Json::array({peak}); }

// A wave that is not large but passes the medium-wave rule (16 / 8 = 2.0 >= 1.6), its tail 2
// pixels behind its apex.
core::Json medium_wave(double distance) { return wave_peak(distance, distance - 15.0, distance + 2.0, 16.0, false); }

// A large wave whose target (-2 + 0.7 x 4 = 0.8) lies in the click window.
core::Json ready_wave() { return wave_peak(-2.0, -12.0, 2.0); }

std::vector<std::string> keys_of(const core::Json& map) {
  std::vector<std::string> keys;
  for (const auto& item : map.items()) keys.push_back(item.key());
  return keys;
}

TEST(PeakHookTiming, ForcesItsWindowOptionsInItsOwnCopy) {
  core::Json given = config({{"peak_window_early_pixels", 9.0}, {"peak_bridge_empty_geometry", false}});
  const core::Json before = given;
  PeakHookTiming timer(given);
  EXPECT_EQ(given, before);
  EXPECT_EQ(timer.cfg()["peak_window_early_pixels"], 4.0);
  EXPECT_EQ(timer.peak_window_early_pixels(), 4.0);
  EXPECT_TRUE(timer.peak_bridge_empty_geometry());
  EXPECT_TRUE(timer.peak_adapt_to_sample_gap());
  // Keys already present keep their place; the others follow the given keys.
  const auto keys = keys_of(timer.cfg());
  const std::size_t engine_keys = app::ENGINE_CONFIG().size();
  ASSERT_EQ(keys.size(), engine_keys + 3);
  EXPECT_EQ(keys[engine_keys], "peak_window_early_pixels");
  EXPECT_EQ(keys[engine_keys + 1], "peak_bridge_empty_geometry");
  EXPECT_EQ(keys[engine_keys + 2], "peak_adapt_to_sample_gap");
}

TEST(PeakHookTiming, FreshTimerHasAClearedTrackAndMotion) {
  PeakHookTiming timer(config());
  EXPECT_FALSE(timer.track());
  EXPECT_EQ(timer.track_serial(), 0);
  EXPECT_EQ(timer.motion().previous(), nullptr);
  EXPECT_FALSE(timer.motion().velocity());
  EXPECT_EQ(timer.motion().quality(), 0.0);
  EXPECT_EQ(timer.last_attempt(), -100.0);
  EXPECT_TRUE(timer.details().empty());
  EXPECT_FALSE(timer.click_at());
  EXPECT_FALSE(timer.wait_until());
  EXPECT_EQ(timer.last_phase(), "unknown");
  EXPECT_EQ(timer.mode(), "peak");
  EXPECT_EQ(timer.fish_size(), "large");
}

TEST(PeakHookTiming, TargetLiesSeventyPercentOfTheWayFromTheApexToTheTail) {
  PeakHookTiming timer(config());
  core::Json peak = wave_peak(0.0, -20.0, 30.0);
  peak["apex_distance"] = 10.0;
  EXPECT_DOUBLE_EQ(timer._target(peak), 24.0);
  peak["exit_distance"] = 5.0;
  EXPECT_DOUBLE_EQ(timer._target(peak), 10.0);  // never before the apex
  core::Json without_apex = wave_peak(12.0, -20.0, 22.0);
  without_apex.erase("apex_distance");
  EXPECT_DOUBLE_EQ(timer._target(without_apex), 19.0);

  PeakHookTiming end(config({{"variant_mode", "end"}}));
  EXPECT_EQ(end._target(peak), 5.0);
}

TEST(PeakHookTiming, PeakClickDetailsSayBeforeEnd) {
  PeakHookTiming timer(config());
  ASSERT_EQ(timer.step(hook_frame(one(ready_wave())), 1.0), kHookClick);
  const core::Json& d = timer.details();
  EXPECT_EQ(d["method"], "tracked_large_wave_before_end");
  EXPECT_EQ(d["position"], "before_end");
  EXPECT_EQ(d["target_distance"], 0.8);
  const auto keys = keys_of(d);
  ASSERT_EQ(keys.size(), 29u);
  EXPECT_EQ(keys[0], "method");
  EXPECT_EQ(keys[1], "position");
  EXPECT_EQ(keys[27], "trailing_half_fraction");
  EXPECT_EQ(keys[28], "fish_size");
  EXPECT_EQ(d["trailing_half_fraction"], 0.7);
  EXPECT_EQ(d["fish_size"], "large");

  // Other strategies keep the tracking timer's details.
  PeakHookTiming end(config({{"variant_mode", "end"}}));
  ASSERT_EQ(end.step(hook_frame(one(wave_peak(-8.0, -20.0, 4.0))), 1.0), kHookClick);
  EXPECT_EQ(end.details()["method"], "tracked_large_wave_end");
  EXPECT_EQ(end.details().size(), 27u);
}

TEST(PeakHookTiming, SampleGapWidensTheWindowOnceTheApexHasPassed) {
  // Apex -1.0, tail 9.0: target 6.0, beyond the forced 4.0. After a frame 14 pixels further
  // right the window reaches min(8, 15) = 8 and it clicks; after one 3 pixels right it reaches
  // max(4, 4) = 4 and it does not.
  for (const auto& [previous, clicks] : {std::pair{12.0, true}, std::pair{1.0, false}}) {
    PeakHookTiming timer(config());
    EXPECT_EQ(timer.step(hook_frame(one(wave_peak(previous, -4.0, 30.0))), 1.0), kHookRelease);
    core::Json now = wave_peak(-2.0, -12.0, 9.0);
    now["apex_distance"] = -1.0;
    EXPECT_EQ(timer.step(hook_frame(one(now)), 1.03125) == kHookClick, clicks) << previous;
    EXPECT_EQ(timer.track()->id, 1);
  }
}

TEST(PeakHookTiming, AnyFishSizeAlsoTracksMediumWaves) {
  const core::Json frame = one(medium_wave(-2.0));  // target -0.6
  PeakHookTiming large(config());
  EXPECT_FALSE(large._large(medium_wave(-2.0)));
  EXPECT_EQ(large.step(hook_frame(frame), 1.0), kHookRelease);
  EXPECT_EQ(large.explain(hook_frame(frame), 1.0, 0.0, kHookRelease)["large_peaks"], 0);

  PeakHookTiming any(config({{"fish_size", "any"}}));
  EXPECT_TRUE(any._large(medium_wave(-2.0)));
  EXPECT_EQ(any.explain(hook_frame(frame), 1.0, 0.0, kHookRelease)["large_peaks"], 1);
  ASSERT_EQ(any.step(hook_frame(frame), 1.0), kHookClick);
  EXPECT_EQ(any.details()["fish_size"], "any");
  // A wave below the medium size stays out.
  EXPECT_FALSE(any._large(wave_peak(-1.0, -16.0, 14.0, 11.5, false)));
}

TEST(PeakHookTiming, BaselineStrategyIgnoresTheSizeAndTargetOverrides) {
  core::Json cfg = hook_test::baseline_config();
  cfg["fish_size"] = "any";
  PeakHookTiming timer(cfg);
  vision::HookTiming baseline(hook_test::baseline_config());
  const Detection frame = hook_frame(one(medium_wave(5.0)));  // onset -10: no baseline click
  EXPECT_EQ(timer.step(frame, 1.0), baseline.step(frame, 1.0));
  EXPECT_EQ(timer.step(frame, 1.0), kHookRelease);
  const Detection entry = hook_frame(one(wave_peak(12.0, -1.0, 40.0)));  // peak target 31.6
  EXPECT_EQ(timer.step(entry, 2.0), kHookClick);
  EXPECT_EQ(timer.details()["method"], "visible_large_wave_entry");
  const core::Json why = timer.explain(frame, 3.0, 0.0, kHookRelease);
  EXPECT_EQ(why["mode"], "baseline");
  EXPECT_EQ(why["large_peaks"], 1);
}

// Scripted states of the timer for the reason table: each builds a timer and gives the frame
// that explain() is asked about.
struct ReasonCase {
  const char* name;
  core::Json overrides;
  std::vector<std::pair<Detection, double>> steps;  // frames stepped first (frame, now)
  Detection frame;
  double now;
  double age;
  std::string action;
  std::string reason;
};

TEST(PeakHookTiming, ExplainGivesTheFirstReasonThatHolds) {
  const Detection reel("reel", 0.9, 1, 1, core::Json{{"peaks", one(wave_at(0.0))}});
  const Detection no_peaks("hook", 0.9, 1, 1, core::Json{{"peaks", core::Json::array()}});
  const Detection far_large = hook_frame(one(wave_at(40.0)));
  const Detection small = hook_frame(one(wave_peak(0.0, -15.0, 15.0, 28.0, false)));
  const core::Json wait = {{"variant_wait_seconds", 0.5}};
  const core::Json shade = {{"require_distinct_shade", true}};
  core::Json shaded_large = wave_at(40.0);
  shaded_large["shade_ok"] = true;

  const std::vector<ReasonCase> cases = {
      {"click, stale, outside hook", {}, {}, reel, 1.0, 0.5, "hook_click", "click_selected"},
      {"planned click", {}, {}, no_peaks, 1.0, 0.0, "hook_plan", "click_selected"},
      {"stale in reel", {}, {}, reel, 1.0, 0.5, "release", "stale_frame"},
      {"reel", {}, {}, reel, 1.0, 0.0, "release", "not_hook_phase"},
      {"wait without peaks", wait, {{no_peaks, 1.0}}, no_peaks, 1.25, 0.0, "release", "post_cast_wait"},
      {"no peaks", {}, {}, no_peaks, 1.0, 0.0, "release", "no_wave_geometry"},
      {"no large peak", {}, {}, small, 1.0, 0.0, "release", "size_filter_rejected"},
      {"large, no track", {}, {}, far_large, 1.0, 0.0, "release", "no_matching_large_track"},
      {"large without distinct shade", shade, {}, far_large, 1.0, 0.0, "release", "shade_filter_rejected"},
      {"large with distinct shade",
       shade,
       {},
       hook_frame(one(shaded_large)),
       1.0,
       0.0,
       "release",
       "no_matching_large_track"},
      {"fired, inside the cooldown",
       {},
       {{hook_frame(one(ready_wave())), 1.0}},
       hook_frame(one(ready_wave())),
       1.03125,
       0.0,
       "release",
       "wave_already_clicked"},
      {"cooldown",
       {},
       {{hook_frame(one(ready_wave())), 1.0}, {far_large, 1.5}},
       far_large,
       1.5,
       0.0,
       "release",
       "hook_cooldown"},
      {"confirmed 0.29 s ago",
       {},
       {{far_large, 5.0}, {hook_frame(one(medium_wave(30.0))), 5.15}},
       hook_frame(one(medium_wave(30.0))),
       5.29,
       0.0,
       "release",
       "waiting_for_late_wave_window"},
      {"confirmed 0.31 s ago",
       {},
       {{far_large, 5.0}, {hook_frame(one(medium_wave(30.0))), 5.15}},
       hook_frame(one(medium_wave(30.0))),
       5.31,
       0.0,
       "release",
       "large_confirmation_expired"},
      {"confirmed 0.31 s before the visible time",
       {},
       {{far_large, 5.0}, {hook_frame(one(medium_wave(30.0))), 5.15}},
       hook_frame(one(medium_wave(30.0))),
       5.35,
       0.04,
       "release",
       "large_confirmation_expired"},
      {"end strategy waiting",
       {{"variant_mode", "end"}},
       {{far_large, 1.0}},
       far_large,
       1.0,
       0.0,
       "release",
       "waiting_for_peak_window"},
  };
  for (const ReasonCase& c : cases) {
    PeakHookTiming timer(config(c.overrides.is_null() ? core::Json::object() : c.overrides));
    for (const auto& [frame, now] : c.steps) timer.step(frame, now);
    const core::Json before = timer.track() ? timer.track()->to_json() : core::Json();
    const core::Json why = timer.explain(c.frame, c.now, c.age, c.action);
    EXPECT_EQ(why["reason"], c.reason) << c.name;
    EXPECT_EQ(why["action"], c.action) << c.name;
    EXPECT_EQ(timer.track() ? timer.track()->to_json() : core::Json(), before) << c.name;
  }
}

TEST(PeakHookTiming, ExplainHasTenKeysWithoutATrackAndNineteenWithOne) {
  PeakHookTiming timer(config());
  const Detection empty("hook", 0.9, 1, 1);
  const core::Json bare = timer.explain(empty, 1.0, 0.0123456, kHookRelease);
  EXPECT_EQ(keys_of(bare),
            (std::vector<std::string>{"mode", "action", "track_id", "frame_age_ms", "visible_peaks", "large_peaks",
                                      "fish_size", "velocity", "motion_correlation", "reason"}));
  EXPECT_EQ(bare["visible_peaks"], 0);
  EXPECT_EQ(bare["large_peaks"], 0);
  EXPECT_EQ(bare["track_id"], nullptr);
  EXPECT_EQ(bare["velocity"], nullptr);
  EXPECT_EQ(bare["frame_age_ms"], 12.346);
  EXPECT_EQ(bare["reason"], "no_wave_geometry");

  // A tracked wave measured from moving profiles (-200 px/s).
  const core::Json peaks = one(wave_at(30.0));
  timer.step(hook_frame(peaks, hook_test::moving_profile(0)), 2.0);
  timer.step(hook_frame(one(wave_at(20.0)), hook_test::moving_profile(10)), 2.05);
  const Detection frame = hook_frame(one(wave_at(20.0)), hook_test::moving_profile(10));
  const core::Json why = timer.explain(frame, 2.0625, 0.0125, kHookRelease);
  EXPECT_EQ(keys_of(why),
            (std::vector<std::string>{"mode", "action", "track_id", "frame_age_ms", "visible_peaks", "large_peaks",
                                      "fish_size", "velocity", "motion_correlation", "reason", "target_distance",
                                      "apex_distance", "onset_distance", "exit_distance", "current_height",
                                      "confirmed_large_height", "width", "currently_large", "confirmed_age_ms"}));
  EXPECT_EQ(why["track_id"], 1);
  EXPECT_NEAR(why["velocity"].get<double>(), -200.0, 0.01);
  EXPECT_GE(why["motion_correlation"].get<double>(), 0.99);
  EXPECT_DOUBLE_EQ(why["target_distance"].get<double>(), 30.5);  // 20 + 0.7 x 15
  EXPECT_EQ(why["apex_distance"], 20.0);
  EXPECT_EQ(why["currently_large"], true);
  EXPECT_EQ(why["confirmed_age_ms"], 0.0);  // visible 2.05 = confirmed
  EXPECT_EQ(why["reason"], "waiting_for_late_wave_window");
}

}  // namespace
