#pragma once
// The frames the play mode put on the screen most recently: for each, the game time its picture
// shows (when the rules were advanced for it) and the moment it was sent to the server. Logged with
// every press, so that a test can tell which frame a player saw when it decided to press.
#include <array>
#include <cstddef>

#include "core/json_fwd.h"

namespace simgame {

class PresentedFrames {
 public:
  // About a quarter of a second at 60 frames a second: older pictures are too old to act on.
  static constexpr std::size_t kKept = 16;

  void shown(double drawn, double sent);
  // [[drawn, sent], ...], oldest first, at most kKept.
  core::Json to_json() const;

 private:
  struct Frame {
    double drawn = 0.0;
    double sent = 0.0;
  };
  std::array<Frame, kKept> frames_{};
  std::size_t count_ = 0;  // frames shown so far; the newest is at (count_ - 1) % kKept
};

}  // namespace simgame
