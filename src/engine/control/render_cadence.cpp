#include "engine/control/render_cadence.h"

#include <algorithm>
#include <array>

namespace engine {
namespace {

constexpr double kMaxObservationGap = 0.2;  // s between observations before starting over
constexpr double kMinInterval = 0.005;      // s, accepted intervals between changes
constexpr double kMaxInterval = 0.2;
constexpr std::size_t kMinIntervals = 3;

}  // namespace

void RenderCadence::reset() {
  last_stamp_.reset();
  changed_at_.reset();
  last_seen_.reset();
  intervals_.clear();
}

std::optional<double> RenderCadence::observe(std::optional<Stamp> stamp, double now) {
  if (!stamp) {
    reset();
    return std::nullopt;
  }
  if (last_seen_ && (now <= *last_seen_ || now - *last_seen_ > kMaxObservationGap)) reset();
  last_seen_ = now;
  if (!last_stamp_) {
    last_stamp_ = stamp;
    changed_at_ = now;
    return std::nullopt;
  }
  if (*stamp != *last_stamp_) {
    const double interval = now - *changed_at_;
    if (interval >= kMinInterval && interval <= kMaxInterval) intervals_.push_back(interval);
    last_stamp_ = stamp;
    changed_at_ = now;
  }
  if (intervals_.size() < kMinIntervals) return std::nullopt;
  const double age = std::max(0.0, now - *changed_at_);
  std::array<double, 7> sorted{};
  const std::size_t n = intervals_.size();
  for (std::size_t i = 0; i < n; ++i) sorted[i] = intervals_[i];
  std::sort(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(n));
  // The upper middle value for an even count.
  const double estimate = sorted[n / 2];
  return std::max(estimate, age);
}

}  // namespace engine
