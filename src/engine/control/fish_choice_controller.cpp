#include "engine/control/fish_choice_controller.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "vision/fish_choice_vision.h"

namespace engine {
namespace {

constexpr double kConfirmSeconds = 0.6;  // a sighting older than this confirms nothing
constexpr double kGoneSeconds = 0.75;    // absent this long: the next appearance is a new one
constexpr double kConfirmPixels = 5.0;   // on each axis

}  // namespace

FishChoiceController::FishChoiceController(std::string_view mode) {
  if (mode != "keep" && mode != "release") {
    throw std::invalid_argument("fish choice must be keep or release");
  }
  mode_ = std::string(mode);
  keep_ = mode == "keep";
  reset();
}

void FishChoiceController::reset() {
  forget_sighting();
  clicked_ = false;
  missing_since_.reset();
  last_seen_.reset();
}

void FishChoiceController::rearm() {
  clicked_ = false;
  forget_sighting();
}

std::optional<FishChoiceController::Point> FishChoiceController::step(const vision::FishChoice* observation, double now,
                                                                      bool fresh) {
  if (!fresh) {
    forget_sighting();
    return std::nullopt;
  }
  if (observation == nullptr) {
    forget_sighting();
    if (!missing_since_) missing_since_ = now;
    if (now - *missing_since_ >= kGoneSeconds) clicked_ = false;
    return std::nullopt;
  }
  if (last_seen_ && now - *last_seen_ > kConfirmSeconds) forget_sighting();
  last_seen_ = now;
  missing_since_.reset();
  const vision::ButtonMatch& button = keep_ ? observation->keep : observation->release;
  const Point point{button.x, button.y};
  const bool confirmed =
      previous_at_ && now - *previous_at_ <= kConfirmSeconds &&
      std::max(std::fabs(point.x - previous_point_->x), std::fabs(point.y - previous_point_->y)) <= kConfirmPixels;
  previous_at_ = now;
  previous_point_ = point;
  if (confirmed && !clicked_) {
    clicked_ = true;
    return point;
  }
  return std::nullopt;
}

}  // namespace engine
