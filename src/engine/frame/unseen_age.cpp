#include "engine/frame/unseen_age.h"

#include <algorithm>

namespace engine {
namespace {

double bounded(double seconds) { return std::clamp(seconds, 0.0, UnseenAge::kLongestGap); }

}  // namespace

double UnseenAge::observe(double captured_at, bool wave, bool repeat) {
  if (!wave) {
    reset();
    return 0.0;
  }
  if (!repeat) on_screen_ = previous_grab_ ? bounded(captured_at - *previous_grab_) / 2.0 : 0.0;
  previous_grab_ = captured_at;
  return on_screen_ + send_delay_;
}

void UnseenAge::press_sent(double due_at, double sent_at) { send_delay_ = bounded(sent_at - due_at); }

void UnseenAge::reset() {
  previous_grab_.reset();
  on_screen_ = 0.0;
}

}  // namespace engine
