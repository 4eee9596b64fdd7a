#include "play/presented_frames.h"

#include <algorithm>

#include "core/json.h"

namespace simgame {

void PresentedFrames::shown(double drawn, double sent) { frames_[count_++ % kKept] = Frame{drawn, sent}; }

core::Json PresentedFrames::to_json() const {
  core::Json out = core::Json::array();
  const std::size_t kept = std::min(count_, kKept);
  for (std::size_t i = count_ - kept; i < count_; ++i) {
    const Frame& f = frames_[i % kKept];
    out.push_back(core::Json::array({f.drawn, f.sent}));
  }
  return out;
}

}  // namespace simgame
