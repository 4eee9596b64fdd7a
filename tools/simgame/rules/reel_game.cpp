#include "rules/reel_game.h"

#include <algorithm>
#include <cmath>

namespace simgame {

ReelGame::ReelGame(const RulesSettings& settings, double start, std::mt19937_64& rng)
    : settings_(settings), start_(start), progress_(std::clamp(settings.progress_start, 0.0, 1.0)) {
  next_target_at_ = std::uniform_real_distribution<double>(kWanderMin, kWanderMax)(rng);
}

bool ReelGame::covered() const { return std::fabs(marker_ - bar_) <= kBarWidth / 2.0; }

ReelGame::End ReelGame::advance(double now, bool held, std::mt19937_64& rng) {
  // A small tolerance so that a step ending exactly at `now` is not lost to rounding.
  while (start_ + static_cast<double>(steps_ + 1) * kStep <= now + 1e-9) {
    step(held, rng);
    if (progress_ >= 1.0) return End::caught;
    if (progress_ <= 0.0) return End::lost;
  }
  return End::none;
}

void ReelGame::step(bool held, std::mt19937_64& rng) {
  const double h = kStep;
  // Bar: pushed right while held, back left while released, slowed by drag, stopped at the ends.
  const double a = held ? settings_.reel_push : -settings_.reel_return;
  velocity_ = std::clamp(velocity_ + (a - settings_.reel_drag * velocity_) * h, -kMaxSpeed, kMaxSpeed);
  bar_ += velocity_ * h;
  if (bar_ < kBarMin || bar_ > kBarMax) {
    bar_ = std::clamp(bar_, kBarMin, kBarMax);
    velocity_ = 0.0;
  }
  ++steps_;

  // Marker: a new target every 1.0 to 2.5 s, approached at most at the marker speed.
  const double since = static_cast<double>(steps_) * kStep;
  if (since >= next_target_at_) {
    target_ = std::uniform_real_distribution<double>(kMarkerTargetMin, kMarkerTargetMax)(rng);
    next_target_at_ = since + std::uniform_real_distribution<double>(kWanderMin, kWanderMax)(rng);
  }
  const double reach = settings_.marker_speed * h;
  marker_ += std::clamp(target_ - marker_, -reach, reach);

  // Progress: fills while the bar covers the marker, drains otherwise.
  progress_ += covered() ? settings_.progress_fill * h : -settings_.progress_drain * h;
  progress_ = std::clamp(progress_, 0.0, 1.0);
}

scene::ReelHud ReelGame::hud() const {
  scene::ReelHud hud;
  hud.anchor = scene::default_word_anchor("reel");
  hud.bar_width = kBarWidth;
  hud.bar_left = static_cast<int>(std::lround(bar_ - kBarWidth / 2.0));
  hud.marker_left = static_cast<int>(std::lround(marker_ - hud.marker_width / 2.0));
  // Green only while the bar covers the marker: the engine rejects a green marker outside the bar.
  hud.marker_colour = covered() ? scene::MarkerColour::green : scene::MarkerColour::red;
  hud.progress = progress_;
  hud.progress_colour = scene::MarkerColour::green;
  return hud;
}

}  // namespace simgame
