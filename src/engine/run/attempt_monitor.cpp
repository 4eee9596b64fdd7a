#include "engine/run/attempt_monitor.h"

#include "vision/detection.h"

namespace engine {

void AttemptMonitor::arm(double now) {
  pending_at_ = now;
  reel_frames_ = 0;
}

std::optional<std::string> AttemptMonitor::observe(const vision::Detection& d, double now) {
  if (!pending_at_) return std::nullopt;
  if (now - *pending_at_ > kWindowSeconds) {
    pending_at_.reset();
    return "unconfirmed";
  }
  const bool qualifies = d.phase == "reel" && !d.info.empty();
  reel_frames_ = qualifies ? reel_frames_ + 1 : 0;
  if (reel_frames_ >= kReelFrames) {
    pending_at_.reset();
    return "reel_observed";
  }
  return std::nullopt;
}

}  // namespace engine
