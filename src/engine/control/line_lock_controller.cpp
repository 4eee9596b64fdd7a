#include "engine/control/line_lock_controller.h"

#include "core/json.h"
#include "core/pynum.h"
#include "engine/control/line_length.h"

namespace engine {
namespace {

constexpr double kAboveMaximumMargin = 0.05;  // m: a target beyond maximum + this is never tapped
constexpr double kPassedMargin = 0.101;       // m above the target: the moment has passed
constexpr double kBelowTargetMargin = 0.001;
constexpr double kPairSeconds = 0.35;      // two readings at most this far apart agree
constexpr double kPairMinChange = -0.051;  // m from the earlier to the later reading
constexpr double kPairMaxChange = 0.5;

std::string g(double x) { return core::format_g(x); }

}  // namespace

LineLockController::LineLockController(double target) : target_(parse_line_length(target)) { reset(); }

LineLockController::LineLockController(std::string_view target) : target_(parse_line_length(target)) { reset(); }

void LineLockController::reset() {
  previous_.reset();
  sent_at_.reset();
  message_.clear();
}

bool LineLockController::step(const core::Json* observation, double now, bool fresh, std::string_view phase) {
  if (target_ == 0.0) return false;
  if (phase == "cast" || phase == "cast_power" || phase == "reel") {
    reset();
    return false;
  }
  if (!fresh || observation == nullptr || observation->is_null() || phase != "hook") {
    previous_.reset();
    return false;
  }
  const double current = core::json_required_num(*observation, "current", "line_reading_incomplete");
  const double maximum = core::json_required_num(*observation, "maximum", "line_reading_incomplete");
  if (core::json_truthy_or(*observation, "locked", false)) {
    sent_at_ = now;
    message_ = "Леска уже закреплена: " + g(current) + " м";
    return false;
  }
  if (sent_at_) {
    message_ = "R отправлена — жду подтверждение блокировки";
    return false;
  }
  if (target_ > maximum + kAboveMaximumMargin) {
    message_ = "Задано " + g(target_) + " м, максимум " + g(maximum) + " м — R не нажимаю";
    previous_.reset();
    return false;
  }
  const std::optional<Reading> old = previous_;
  previous_ = Reading{now, current, maximum};
  message_ = "Леска " + g(current) + "/" + g(maximum) + " м; цель " + g(target_) + " м";
  if (current > target_ + kPassedMargin) {
    message_ += " — цель уже пройдена, жду следующего заброса";
    return false;
  }
  const bool confirmed = old && now - old->time >= 0.0 && now - old->time <= kPairSeconds && maximum == old->maximum &&
                         current - old->current >= kPairMinChange && current - old->current <= kPairMaxChange;
  if (confirmed && current >= target_ - kBelowTargetMargin && current <= target_ + kPassedMargin) {
    sent_at_ = now;
    message_ = "Закрепляю леску на " + g(current) + " м: R";
    return true;
  }
  return false;
}

reports::LineLockView LineLockController::view() const {
  reports::LineLockView v;
  v.target = target_;
  v.message = message_;
  if (previous_) {
    previous_view_ = core::Json::array({previous_->time, previous_->current, previous_->maximum});
    v.previous = &previous_view_;
  }
  v.sent_at = sent_at_;
  return v;
}

}  // namespace engine
