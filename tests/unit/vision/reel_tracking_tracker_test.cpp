// The reel tracker on painted HUD sequences with scripted bar motion. Frame times are multiples of
// 1/32 s (exactly representable) unless a case is about a time edge.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/json.h"
#include "reel_tracking_fixture.h"
#include "vision/reel/reel_detection.h"
#include "vision/reel/reel_tracker.h"

namespace {

constexpr double kFrame = 1.0 / 32;
// The painter's default reel anchor (read at run time: the painter's tables are static objects).
cv::Point hud_anchor() { return scene::ReelHud{}.anchor; }

// A translucent bar `width` wide at `bar_left` with the green marker on its centre, the HUD at
// `anchor`, each frame with its own noise.
cv::Mat frame(int bar_left, std::uint64_t seed, int width = 62, cv::Point anchor = hud_anchor(),
              double progress = 0.4) {
  scene::ReelHud hud;
  hud.anchor = anchor;
  hud.bar_left = bar_left;
  hud.bar_width = width;
  hud.marker_left = bar_left + width / 2 - hud.marker_width / 2;
  hud.progress = progress;
  return reel_test::painted(hud, seed);
}

core::Json read(vision::ReelTracker& tracker, const cv::Mat& image, double now, cv::Point anchor = hud_anchor()) {
  return tracker.read(image, anchor.x, anchor.y, now);
}

// Three accepted reads with the bar moving 3 px per frame, ending at `now`.
vision::ReelTracker tracking(double& now) {
  vision::ReelTracker tracker;
  now = 0.0;
  for (int k = 0; k < 3; ++k, now += kFrame) read(tracker, frame(40 + 3 * k, k + 1), now);
  now -= kFrame;
  return tracker;
}

TEST(ReelTracker, FreshTrackerReadsWithoutPriors) {
  vision::ReelTracker tracker;
  const core::Json reading = read(tracker, frame(40, 1), 0.0);
  ASSERT_FALSE(reading.empty());
  EXPECT_TRUE(reading["temporal_range"].is_null());
  EXPECT_EQ(reading["bar_tracking_velocity"], 0.0);
  EXPECT_EQ(reading["progress"]["trend"], "measuring");
  EXPECT_EQ(reading["progress"]["fraction"], 0.4);
  EXPECT_EQ(tracker.last_diagnostic["reason"], "reel_geometry");
  EXPECT_EQ(tracker.last_diagnostic["progress"], reading["progress"]);
  EXPECT_EQ(tracker.stable_frames, 1);
  ASSERT_TRUE(tracker.last && tracker.anchor && tracker.hint);
  EXPECT_EQ(tracker.last->bar, reading["bar"].get<double>());
  EXPECT_EQ(tracker.hint->overlay_top, reading["overlay_top"].get<int>());
  // Tracker keys follow the detection's, in this order.
  std::vector<std::string> tail;
  for (const auto& item : reading.items()) tail.push_back(item.key());
  tail.erase(tail.begin(), tail.end() - 3);
  EXPECT_EQ(tail, (std::vector<std::string>{"temporal_range", "bar_tracking_velocity", "progress"}));
}

TEST(ReelTracker, ContinuityLimits) {
  struct Case {
    const char* name;
    double second_time;
    cv::Point shift;
    bool continuous;
  } cases[] = {
      {"gap of exactly 0.18 s", 0.18, {0, 0}, true},  {"gap just above 0.18 s", 0.18 + 1.0 / 1024, {0, 0}, false},
      {"repeated frame time", 0.0, {0, 0}, false},    {"anchor moved 16 px", kFrame, {16, 0}, true},
      {"anchor moved 17 px", kFrame, {0, 17}, false}, {"anchor moved 16 px up", kFrame, {0, -16}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vision::ReelTracker tracker;
    ASSERT_FALSE(read(tracker, frame(40, 1), 0.0).empty());
    const cv::Point moved = hud_anchor() + c.shift;
    const core::Json second = read(tracker, frame(43, 2, 62, moved), c.second_time, moved);
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(tracker.stable_frames, c.continuous ? 2 : 1);
    if (!c.continuous) EXPECT_EQ(tracker.velocity, 0.0);
    EXPECT_EQ(tracker.anchor->x, moved.x);
    EXPECT_EQ(tracker.anchor->y, moved.y);
  }
}

TEST(ReelTracker, RangeAppliesFromTheFourthRead) {
  vision::ReelTracker tracker;
  double previous_bar = 0.0;
  for (int k = 0; k < 5; ++k) {
    const double now = k * kFrame;
    const core::Json reading = read(tracker, frame(40 + 3 * k, k + 1), now);
    ASSERT_FALSE(reading.empty()) << k;
    if (k < 3) {
      EXPECT_TRUE(reading["temporal_range"].is_null()) << k;
    } else {
      // Centred on the last position, 450 x dt + 3 to each side.
      const double travel = 450.0 * kFrame + 3.0;
      EXPECT_EQ(reading["temporal_range"], core::Json::array({previous_bar - travel, previous_bar + travel}));
    }
    EXPECT_NEAR(reading["bar"].get<double>(), 40 + 3 * k + 31.0, 1.5);
    EXPECT_EQ(reading["bar_tracking_velocity"], tracker.velocity);
    previous_bar = reading["bar"].get<double>();
  }
  EXPECT_EQ(tracker.stable_frames, 5);
  EXPECT_GT(tracker.velocity, 40.0);  // 96 px/s approached with a 0.05 s time constant
  EXPECT_LT(tracker.velocity, 96.0);
}

TEST(ReelTracker, VelocitySmoothingAndLimits) {
  // 30 px in 0.01 s is 3000 px/s, clipped to 600; the velocity moves 1 - e^-0.2 of the way.
  vision::ReelTracker tracker;
  read(tracker, frame(40, 1), 0.0);
  ASSERT_FALSE(read(tracker, frame(70, 2), 0.01).empty());
  EXPECT_DOUBLE_EQ(tracker.velocity, (1.0 - std::exp(-0.2)) * 600.0);

  // Readings less than 0.005 s apart keep the velocity but stay continuous.
  const double before = tracker.velocity;
  ASSERT_FALSE(read(tracker, frame(73, 3), 0.01 + 1.0 / 256).empty());
  EXPECT_EQ(tracker.velocity, before);
  EXPECT_EQ(tracker.stable_frames, 3);
}

TEST(ReelTracker, JumpRefusedThenConfirmed) {
  double now = 0.0;
  vision::ReelTracker tracker = tracking(now);
  now += kFrame;
  ASSERT_FALSE(read(tracker, frame(49, 4), now).empty());  // fourth read: the range applies
  const double last_bar = tracker.last->bar;

  // The bar appears 120 px away: refused, remembered as a pending jump.
  now += kFrame;
  EXPECT_TRUE(read(tracker, frame(169, 5), now).empty());
  const core::Json& d = tracker.last_diagnostic;
  EXPECT_EQ(d["reason"], "abrupt_rectangle_jump_awaiting_confirmation");
  EXPECT_EQ(d["previous_bar"], last_bar);
  ASSERT_TRUE(tracker.pending_jump);
  EXPECT_EQ(d["candidate_bar"], tracker.pending_jump->bar);
  EXPECT_NEAR(tracker.pending_jump->bar, 169 + 31.0, 1.5);
  const double travel = 450.0 * kFrame + 3.0;
  EXPECT_EQ(d["allowed_range"], core::Json::array({last_bar - travel, last_bar + travel}));
  EXPECT_EQ(tracker.last->bar, last_bar);  // the failed read keeps the last reading

  // Seen again 0.0625 s later within the allowed travel: accepted as a confirmed jump.
  vision::ReelTracker late = tracker;
  const double pending_time = now;
  const core::Json confirmed = read(tracker, frame(170, 6), pending_time + 2 * kFrame);
  ASSERT_FALSE(confirmed.empty());
  EXPECT_EQ(confirmed["temporal_reacquired"], true);
  EXPECT_FALSE(confirmed["temporal_range"].is_null());
  EXPECT_EQ(tracker.stable_frames, 1);
  EXPECT_EQ(tracker.velocity, 0.0);
  EXPECT_FALSE(tracker.pending_jump);

  // Seen again only 0.1328125 s later: refused again and pending anew.
  const double late_time = pending_time + 0.1328125;
  EXPECT_TRUE(read(late, frame(170, 6), late_time).empty());
  EXPECT_EQ(late.last_diagnostic["reason"], "abrupt_rectangle_jump_awaiting_confirmation");
  EXPECT_EQ(late.pending_jump->time, late_time);

  // Before the range applies (two reads so far) the same jump is taken at once.
  vision::ReelTracker young;
  read(young, frame(40, 1), 0.0);
  read(young, frame(43, 2), kFrame);
  const core::Json taken = read(young, frame(169, 5), 2 * kFrame);
  ASSERT_FALSE(taken.empty());
  EXPECT_TRUE(taken["temporal_range"].is_null());
}

TEST(ReelTracker, WidthLearntAfterFiveReliableReadings) {
  // The first bar is 70 wide, then 62: the 16th reliable reading drops the first width. (Clean
  // edges tie over three columns and the search prefers widths near 62, so a 70-wide bar measures
  // 68.)
  vision::ReelTracker tracker;
  double first_width = 0.0;
  for (int k = 0; k < 16; ++k) {
    const core::Json reading = read(tracker, frame(60, k + 1, k == 0 ? 70 : 62), k * kFrame);
    ASSERT_EQ(reading["method"], "overlay_edge_likelihood") << k;
    ASSERT_EQ(tracker.widths.size(), std::min<std::size_t>(k + 1, 15)) << k;
    if (k == 0) first_width = reading["bar_width"].get<double>();
    if (k < 4) EXPECT_FALSE(tracker.bar_width()) << k;
    if (k == 4) {
      EXPECT_EQ(tracker.widths.front(), first_width);
      EXPECT_EQ(tracker.bar_width(), 62.0);
    }
  }
  EXPECT_NE(first_width, 62.0);
  EXPECT_EQ(tracker.widths, std::vector<double>(15, 62.0));
}

TEST(ReelTracker, ReliableOverlayReadingDefaults) {
  const core::Json good = {{"bar_score", 18.0},
                           {"bar_width", 62},
                           {"bar_left_edge", 1.5},
                           {"bar_right_edge", 2.0},
                           {"bar_color_consistent", true},
                           {"method", "overlay_edge_likelihood"}};
  struct Case {
    const char* key;
    std::optional<core::Json> value;  // none: the key is removed
    bool reliable;
  } cases[] = {
      {"bar_score", 17.9, false},
      {"bar_score", std::nullopt, false},  // missing counts as 0
      {"bar_color_consistent", false, false},
      {"bar_color_consistent", std::nullopt, true},  // missing counts as consistent
      {"bar_left_edge", 1.49, false},
      {"bar_right_edge", std::nullopt, false},  // missing counts as 0
      {"method", "paired_edges_fallback", false},
  };
  EXPECT_TRUE(vision::reliable_overlay_reading(good));
  for (const Case& c : cases) {
    core::Json reading = good;
    if (c.value) reading[c.key] = *c.value;
    else reading.erase(c.key);
    EXPECT_EQ(vision::reliable_overlay_reading(reading), c.reliable) << c.key << " " << reading.dump();
  }
}

TEST(ReelTracker, UnreliableReadingsTeachNoWidth) {
  // A paired-edge reading (the overlay refused for a red marker on the bar) is no width evidence.
  vision::ReelTracker tracker;
  scene::ReelHud hud;
  hud.marker_colour = scene::MarkerColour::red;
  const core::Json reading = read(tracker, reel_test::painted(hud), 0.0);
  ASSERT_EQ(reading["method"], "paired_edges_fallback");
  EXPECT_TRUE(tracker.widths.empty());
  EXPECT_FALSE(tracker.hint);  // no overlay row to hint
}

TEST(ReelTracker, WidthAuditNeedsThreeAgreeingChallenges) {
  const cv::Mat wide = frame(60, 3, 80);
  core::Json free_diagnostic;
  const core::Json free_reading = vision::detect_reel(wide, hud_anchor().x, hud_anchor().y, {}, &free_diagnostic);
  ASSERT_EQ(free_reading["method"], "overlay_edge_likelihood");
  const double measured = free_reading["bar_width"].get<double>();
  ASSERT_NEAR(measured, 80.0, 2.0);

  const auto audit = [&](vision::ReelTracker& t, double now, const cv::Mat& image) {
    t.audit_count = 9;  // the next call is a 10th
    t.audit_width(image, hud_anchor().x, hud_anchor().y, now, 62.0);
  };
  vision::ReelTracker tracker;
  tracker.widths.assign(5, 62.0);
  audit(tracker, 0.0, wide);
  audit(tracker, 0.75, wide);
  EXPECT_EQ(tracker.width_challenges.size(), 2u);
  EXPECT_EQ(tracker.widths, std::vector<double>(5, 62.0));
  audit(tracker, 1.5, wide);  // the first challenge is exactly 1.5 s old and counts
  EXPECT_EQ(tracker.widths, std::vector<double>(5, measured));
  EXPECT_TRUE(tracker.width_challenges.empty());

  // Challenges older than 1.5 s are dropped first.
  vision::ReelTracker stale;
  stale.widths.assign(5, 62.0);
  audit(stale, 0.0, wide);
  audit(stale, 1.0, wide);
  audit(stale, 1.5 + 1.0 / 1024, wide);
  EXPECT_EQ(stale.width_challenges.size(), 2u);
  EXPECT_EQ(stale.widths, std::vector<double>(5, 62.0));

  // A free width within 4 px of the learnt one clears the challenges.
  vision::ReelTracker agreeing;
  agreeing.widths.assign(5, 62.0);
  audit(agreeing, 0.0, wide);
  audit(agreeing, 0.25, frame(60, 4, 62));
  EXPECT_TRUE(agreeing.width_challenges.empty());

  // Only every 10th call looks, and only with a width.
  vision::ReelTracker counting;
  counting.audit_width(wide, hud_anchor().x, hud_anchor().y, 0.0, std::nullopt);
  EXPECT_EQ(counting.audit_count, 0);
  counting.audit_width(wide, hud_anchor().x, hud_anchor().y, 0.0, 62.0);
  EXPECT_EQ(counting.audit_count, 1);
  EXPECT_TRUE(counting.width_challenges.empty());
}

TEST(ReelTracker, AuditReplacesAWidthTheBarNoLongerHas) {
  // Learnt at 62, the bar then draws 80 wide: the constrained reading falls back to paired edges
  // with the learnt width, and every 10th read the audit measures freely until three agree.
  vision::ReelTracker tracker;
  int k = 0;
  for (; k < 5; ++k) read(tracker, frame(60, k + 1), k * kFrame);
  ASSERT_EQ(tracker.bar_width(), 62.0);
  bool replaced = false;
  for (; k < 45 && !replaced; ++k) {
    read(tracker, frame(60, k + 1, 80), k * kFrame);
    replaced = tracker.bar_width() && std::fabs(*tracker.bar_width() - 80.0) <= 2.0;
  }
  ASSERT_TRUE(replaced);
  EXPECT_EQ(tracker.audit_count % 10, 0);
  const core::Json after = read(tracker, frame(60, 99, 80), k * kFrame);
  EXPECT_EQ(after["method"], "overlay_edge_likelihood");
  EXPECT_NEAR(after["bar_width"].get<double>(), 80.0, 2.0);
}

TEST(ReelTracker, ProgressConflictForgetsTheLastReading) {
  // The strip keeps falling while the green marker sits on the bar's centre: after 0.75 s of
  // conflict the reading asks for re-acquisition; the next read starts without priors.
  vision::ReelTracker tracker;
  const double step = 0.125;
  int fired_at = -1;
  for (int k = 0; k < 14 && fired_at < 0; ++k) {
    const core::Json reading = read(tracker, frame(40, k + 1, 62, hud_anchor(), 0.8 - 0.03 * k), k * step);
    ASSERT_FALSE(reading.empty()) << k;
    if (reading["progress"]["reacquire_requested"].get<bool>()) fired_at = k;
  }
  ASSERT_EQ(fired_at, 9);  // conflict from 0.375 s, fired at 1.125 s
  EXPECT_FALSE(tracker.last);
  EXPECT_EQ(tracker.velocity, 0.0);
  EXPECT_FALSE(tracker.widths.empty());  // what was learnt stays
  const core::Json next = read(tracker, frame(40, 50, 62, hud_anchor(), 0.5), 10 * step);
  ASSERT_FALSE(next.empty());
  EXPECT_TRUE(next["temporal_range"].is_null());
  EXPECT_EQ(tracker.stable_frames, 1);
}

TEST(ReelTracker, FailedReadKeepsWhatWasLearnt) {
  double now = 0.0;
  vision::ReelTracker tracker = tracking(now);
  const auto last = tracker.last;
  const auto widths = tracker.widths;
  const auto hint = tracker.hint;
  EXPECT_TRUE(read(tracker, reel_test::water(), now + kFrame).empty());
  EXPECT_EQ(tracker.last_diagnostic["reason"], "colored_fish_marker_missing");
  EXPECT_EQ(tracker.last->time, last->time);
  EXPECT_EQ(tracker.widths, widths);
  EXPECT_EQ(tracker.hint->overlay_top, hint->overlay_top);
  EXPECT_EQ(tracker.stable_frames, 3);
}

TEST(ReelTracker, PreviewLeavesTheTrackerUnchanged) {
  double now = 0.0;
  vision::ReelTracker tracker = tracking(now);
  const vision::ReelTracker untouched = tracker;
  const cv::Mat next = frame(49, 4);

  const vision::ReelPreview preview = tracker.preview(next, hud_anchor().x, hud_anchor().y, now + kFrame);
  ASSERT_FALSE(preview.reading.empty());
  EXPECT_EQ(preview.trial.stable_frames, 4);
  EXPECT_EQ(preview.trial.last_diagnostic["reason"], "reel_geometry");
  EXPECT_EQ(preview.trial.progress.samples().size(), 4u);

  EXPECT_EQ(tracker.stable_frames, untouched.stable_frames);
  EXPECT_EQ(tracker.last->time, untouched.last->time);
  EXPECT_EQ(tracker.velocity, untouched.velocity);
  EXPECT_EQ(tracker.widths, untouched.widths);
  EXPECT_EQ(tracker.last_diagnostic, untouched.last_diagnostic);
  EXPECT_EQ(tracker.progress.samples(), untouched.progress.samples());
  EXPECT_EQ(tracker.audit_count, untouched.audit_count);

  // Reading on the tracker now gives what it would have given without the preview, and what the
  // preview gave; committing the trial by assignment continues from there.
  vision::ReelTracker control = untouched;
  const core::Json direct = read(tracker, next, now + kFrame);
  EXPECT_EQ(direct, read(control, next, now + kFrame));
  EXPECT_EQ(direct, preview.reading);
  vision::ReelTracker committed = untouched;
  committed = preview.trial;
  EXPECT_EQ(read(committed, frame(52, 5), now + 2 * kFrame), read(tracker, frame(52, 5), now + 2 * kFrame));
}

}  // namespace
