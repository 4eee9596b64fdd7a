#include "rules/trap_rules.h"

#include <algorithm>
#include <cmath>

#include "core/json.h"

namespace simgame {
namespace {

constexpr int kMarkerRows = 4;
// The marker's top row runs between the track's first row and the last row that keeps it whole.
constexpr double kMarkerLowest = scene::kTrapTrackTop;
constexpr double kMarkerHighest = scene::kTrapTrackEnd - kMarkerRows;

// `position` folded back and forth into [low, high].
double bounce(double position, double low, double high) {
  const double span = high - low;
  double t = std::fmod(position - low, 2.0 * span);
  if (t < 0) t += 2.0 * span;
  return low + (t <= span ? t : 2.0 * span - t);
}

}  // namespace

TrapRules::TrapRules(const TrapSettings& settings, double start, std::uint64_t seed)
    : settings_(settings), start_(start), rng_(seed) {
  std::sort(settings_.at.begin(), settings_.at.end());
}

void TrapRules::start_round(double now, int zone_top, int zone_bottom, double marker_top, double speed) {
  round_ = Round{now, zone_top, zone_bottom, marker_top, speed};
}

void TrapRules::advance(double now, bool ready, const GameEvents& events) {
  if (round_ && now - round_->started >= settings_.timeout_seconds) end(false, events);
  if (round_ || !ready || next_ >= settings_.at.size() || now < start_ + settings_.at[next_]) return;
  ++next_;
  const int rows = std::uniform_int_distribution<int>(40, 120)(rng_);
  const int top = std::uniform_int_distribution<int>(scene::kTrapTrackTop, scene::kTrapTrackEnd - rows)(rng_);
  const double marker = std::uniform_real_distribution<double>(kMarkerLowest, kMarkerHighest)(rng_);
  const double speed = std::uniform_real_distribution<double>(150.0, 400.0)(rng_);
  const bool down = std::bernoulli_distribution(0.5)(rng_);
  start_round(now, top, top + rows - 1, marker, down ? speed : -speed);
  events("trap_start", {{"zone", {top, top + rows - 1}}, {"speed", std::round(speed * 10.0) / 10.0}});
}

int TrapRules::marker_top(double now) const {
  const double moved = round_->marker_top + round_->speed * (now - round_->started);
  return static_cast<int>(std::lround(bounce(moved, kMarkerLowest, kMarkerHighest)));
}

scene::TrapStrip TrapRules::strip(double now) const {
  scene::TrapStrip s;
  s.zone_top = round_->zone_top;
  s.zone_bottom = round_->zone_bottom;
  s.marker_top = marker_top(now);
  s.marker_rows = kMarkerRows;
  return s;
}

bool TrapRules::press(double now, const GameEvents& events) {
  if (!round_) return false;
  const double marker = scene::trap_marker_centre(strip(now));
  const bool good = marker >= round_->zone_top && marker <= round_->zone_bottom;
  ++round_->presses;
  if (good) ++round_->good;
  events("trap_click", {{"good", good}, {"marker", marker}, {"zone", {round_->zone_top, round_->zone_bottom}}});
  if (round_->good >= settings_.good_needed) end(true, events);
  return true;
}

void TrapRules::end(bool set, const GameEvents& events) {
  events("trap_end", {{"set", set}, {"good", round_->good}, {"presses", round_->presses}});
  round_.reset();
}

}  // namespace simgame
