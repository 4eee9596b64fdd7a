#include "vision/reel/reel_tracker.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/pynum.h"
#include "vision/reel/reel_detection.h"
#include "vision/reel/reel_detector.h"
#include "vision/reel/reel_marker.h"
#include "vision/reel/reel_reading.h"

namespace vision {
namespace {

// Continuity: readings at most this far apart and anchors at most this far moved (each axis).
constexpr double kContinuitySeconds = 0.18;
constexpr int kContinuityPixels = 16;
constexpr double kPredictionLimit = 12.0;   // |velocity x dt| added to the prediction
constexpr int kRangeAfterFrames = 3;        // the range applies from this many stable frames
constexpr double kTravelPerSecond = 450.0;  // allowed bar travel: 450 x dt + 3, at least 8
constexpr double kTravelSlack = 3.0;
constexpr double kLeastTravel = 8.0;
constexpr double kJumpConfirmSeconds = 0.12;  // a second sighting within this confirms a jump
constexpr double kVelocityMinDt = 0.005;
constexpr double kVelocityLimit = 600.0;
constexpr double kVelocityTimeConstant = 0.05;
// Width learning and audit.
constexpr std::size_t kWidthHistory = 15;
constexpr std::size_t kWidthsNeeded = 5;
constexpr double kReliableScore = 18.0;
constexpr double kReliableEdge = 1.5;
constexpr int kAuditEvery = 10;
constexpr double kChallengeSeconds = 1.5;
constexpr double kWidthAgreement = 4.0;
constexpr std::size_t kChallengesNeeded = 3;

double allowed_travel(double dt) { return std::max(kLeastTravel, kTravelPerSecond * dt + kTravelSlack); }

core::Json anchor_relative(const BarRange& range) {
  return core::Json::array({range.low - kReelCropLeft, range.high - kReelCropLeft});
}

ReelDetectOptions detection(std::optional<double> previous, std::optional<BarRange> range) {
  ReelDetectOptions options;
  options.previous_bar = previous;
  options.bar_range = range;
  return options;
}

}  // namespace

bool reliable_overlay_reading(const core::Json& reading) {
  const double edge =
      std::min(core::json_num(reading, "bar_left_edge", 0.0), core::json_num(reading, "bar_right_edge", 0.0));
  return has_reading(reading) && core::json_str(reading, "method") == kMethodOverlay &&
         color_consistent_or_missing(reading) && core::json_num(reading, "bar_score", 0.0) >= kReliableScore &&
         edge >= kReliableEdge;
}

void ReelTracker::reset() {
  last.reset();
  anchor.reset();
  velocity = 0.0;
  last_diagnostic = core::Json::object();
  progress = ProgressMonitor();
  stable_frames = 0;
  pending_jump.reset();
  widths.clear();
  hint.reset();
  audit_count = 0;
  width_challenges.clear();
}

std::optional<double> ReelTracker::bar_width() const {
  if (widths.size() < kWidthsNeeded) return std::nullopt;
  return core::median_mean(widths);
}

core::Json ReelTracker::read(const cv::Mat& image, int x, int y, double now) {
  ReadPlan plan = plan_read(x, y, now);
  core::Json reading = detect_with_fallbacks(image, x, y, now, plan);
  if (has_reading(reading)) accept(reading, image, x, y, now, plan);
  return reading;
}

ReelTracker::ReadPlan ReelTracker::plan_read(int x, int y, double now) {
  ReadPlan plan;
  plan.working = last;
  if (plan.working && anchor) {
    const double dt = now - plan.working->time;
    const int moved = std::max(std::abs(x - anchor->x), std::abs(y - anchor->y));
    if (dt > 0.0 && dt <= kContinuitySeconds && moved <= kContinuityPixels) {
      plan.previous =
          plan.working->bar + kReelCropLeft + core::clamp_low_wins(velocity * dt, -kPredictionLimit, kPredictionLimit);
    } else {
      plan.working.reset();
      velocity = 0.0;
      stable_frames = 0;
      pending_jump.reset();
    }
  }
  if (plan.working && stable_frames >= kRangeAfterFrames) {
    // Centred on the last position, not on the prediction.
    const double centre = plan.working->bar + kReelCropLeft;
    const double movement = allowed_travel(now - plan.working->time);
    plan.range = BarRange{centre - movement, centre + movement};
  }
  plan.width = bar_width();
  return plan;
}

core::Json ReelTracker::detect_with_fallbacks(const cv::Mat& image, int x, int y, double now, ReadPlan& plan) {
  ReelDetectOptions first = detection(plan.previous, plan.range);
  if (plan.width) first.bar_width = BarWidthArg::of(*plan.width);
  if (plan.working && hint) first.hint = OverlayHint{hint->overlay_top, hint->overlay_amplitude};
  core::Json reading = detect_reel(image, x, y, first, &last_diagnostic);
  if (!has_reading(reading) && plan.width)
    reading = detect_reel(image, x, y, detection(plan.previous, plan.range), &last_diagnostic);
  if (!has_reading(reading) && plan.previous) {
    reading = detect_reel(image, x, y, detection(std::nullopt, plan.range), &last_diagnostic);
    if (has_reading(reading)) {
      plan.working.reset();
      velocity = 0.0;
      reading["tracking_reacquired"] = true;
    }
  }
  if (has_reading(reading) || !plan.range) return reading;

  // Only a detection without any prior sees the bar: a jump, taken when a second sighting soon
  // after confirms it.
  core::Json alternative = detect_reel(image, x, y, {}, &last_diagnostic);
  if (!has_reading(alternative)) return alternative;
  const double candidate = core::json_num(alternative, "bar", 0.0);
  const double since = pending_jump ? now - pending_jump->time : 0.0;
  if (pending_jump && since > 0.0 && since <= kJumpConfirmSeconds &&
      std::fabs(candidate - pending_jump->bar) <= allowed_travel(since)) {
    plan.working.reset();
    velocity = 0.0;
    stable_frames = 0;
    alternative["temporal_reacquired"] = true;
    return alternative;
  }
  pending_jump = TimedBar{now, candidate};
  last_diagnostic["reason"] = std::string(kReasonAwaitingConfirmation);
  last_diagnostic["previous_bar"] = plan.working->bar;
  last_diagnostic["candidate_bar"] = candidate;
  last_diagnostic["allowed_range"] = anchor_relative(*plan.range);
  return core::Json::object();
}

void ReelTracker::accept(core::Json& reading, const cv::Mat& image, int x, int y, double now, const ReadPlan& plan) {
  const double bar = core::json_num(reading, "bar", 0.0);
  if (plan.working) {
    const double dt = now - plan.working->time;
    if (dt >= kVelocityMinDt && dt <= kContinuitySeconds) {
      const double v = core::clamp_low_wins((bar - plan.working->bar) / dt, -kVelocityLimit, kVelocityLimit);
      const double alpha = 1.0 - std::exp(-dt / kVelocityTimeConstant);
      velocity += alpha * (v - velocity);
    }
  }
  last = TimedBar{now, bar};
  stable_frames = plan.working ? stable_frames + 1 : 1;
  pending_jump.reset();
  reading["temporal_range"] = plan.range ? anchor_relative(*plan.range) : core::Json();
  anchor = Anchor{x, y};

  if (reliable_overlay_reading(reading)) {
    widths.push_back(core::json_num(reading, "bar_width", 0.0));
    if (widths.size() > kWidthHistory)
      widths.erase(widths.begin(), widths.end() - static_cast<std::ptrdiff_t>(kWidthHistory));
  }
  audit_width(image, x, y, now, plan.width);
  if (core::json_find(reading, "overlay_top") != nullptr) {
    hint = Hint{static_cast<int>(core::json_int(reading, "overlay_top", 0)),
                core::json_num(reading, "overlay_amplitude", 0.0)};
  } else {
    hint.reset();
  }
  reading["bar_tracking_velocity"] = velocity;

  const std::optional<core::Json> report = progress.observe(read_progress(image, x, y), now, reading);
  if (report) {
    reading["progress"] = *report;
    if (core::json_is_true(*report, "reacquire_requested")) {
      last.reset();
      velocity = 0.0;
    }
  }
  last_diagnostic["progress"] = report ? *report : core::Json();
}

ReelPreview ReelTracker::preview(const cv::Mat& image, int x, int y, double now) const {
  ReelPreview result{core::Json::object(), *this};
  result.trial.last_diagnostic = core::Json::object();
  result.reading = result.trial.read(image, x, y, now);
  return result;
}

void ReelTracker::audit_width(const cv::Mat& image, int x, int y, double now, std::optional<double> width) {
  if (!width) return;
  ++audit_count;
  if (audit_count % kAuditEvery != 0) return;
  core::Json scratch = core::Json::object();
  const core::Json free_reading = detect_reel(image, x, y, {}, &scratch);
  if (!reliable_overlay_reading(free_reading)) return;
  std::erase_if(width_challenges, [now](const WidthChallenge& c) { return now - c.time > kChallengeSeconds; });
  const double measured = core::json_num(free_reading, "bar_width", 0.0);
  if (std::fabs(measured - *width) <= kWidthAgreement) {
    width_challenges.clear();
    return;
  }
  width_challenges.push_back({now, measured});
  if (width_challenges.size() < kChallengesNeeded) return;
  const auto [low, high] =
      std::minmax_element(width_challenges.begin(), width_challenges.end(),
                          [](const WidthChallenge& a, const WidthChallenge& b) { return a.width < b.width; });
  if (high->width - low->width <= kWidthAgreement) {
    std::vector<double> measured_widths;
    for (const WidthChallenge& c : width_challenges) measured_widths.push_back(c.width);
    widths.assign(kWidthsNeeded, core::median_mean(std::move(measured_widths)));
  }
  width_challenges.clear();
}

}  // namespace vision
