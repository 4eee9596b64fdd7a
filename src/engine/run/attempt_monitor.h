#pragma once
// Watches the frames after a hook click and says, once per click, whether the reeling minigame
// followed within 5 s ("reel_observed") or not ("unconfirmed"). Engine thread only.
#include <optional>
#include <string>

namespace vision {
struct Detection;
}

namespace engine {

class AttemptMonitor {
 public:
  static constexpr double kWindowSeconds = 5.0;
  static constexpr int kReelFrames = 2;

  // A hook click at `now`: a new 5 s window and a new count (also while a click is pending).
  void arm(double now);
  // One frame the caller judged fresh. Nothing while idle. Past the window (strictly more than
  // 5 s after the click) "unconfirmed"; otherwise a reel frame with measurements counts, any other
  // frame breaks the run, and two in a row give "reel_observed". An outcome makes it idle.
  std::optional<std::string> observe(const vision::Detection& d, double now);

  std::optional<double> pending_at() const { return pending_at_; }
  int reel_frames() const { return reel_frames_; }

 private:
  std::optional<double> pending_at_;
  int reel_frames_ = 0;
};

}  // namespace engine
