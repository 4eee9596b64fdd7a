#pragma once
// Frames painted ahead of the moment they are shown: each waits until its due time, and a frame
// painted later that is due first replaces every older one still waiting, so the picture on the
// screen never goes back in time. The pixel buffers are kept and reused.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <opencv2/core/mat.hpp>

#include "rules/game_view.h"

namespace simgame {

class FrameQueue {
 public:
  struct Frame {
    cv::Mat pixels;
    Stage stage = Stage::ready;
    double drawn = 0.0;  // the game time its picture shows
    double due = 0.0;
    std::uint64_t order = 0;  // painting order
    bool waiting = false;
  };

  // A free buffer for the next frame (its pixels hold some older picture); the next push() queues
  // it. Valid until the next call of prepare().
  cv::Mat& prepare();
  // Queues the frame painted into the buffer of the last prepare(), showing the game at `drawn`,
  // due at `due`.
  void push(Stage stage, double drawn, double due);

  // The earliest due time of the waiting frames; none when nothing waits.
  std::optional<double> next_due() const;
  // The most recently painted frame that is due at `now`, taken out of the queue together with
  // every frame painted before it; nullptr when none is due. Valid until the next prepare().
  const Frame* take_due(double now);

  std::size_t waiting() const;
  // Frames taken out unseen because a later one was shown first.
  std::uint64_t dropped() const { return dropped_; }

 private:
  std::vector<Frame> frames_;
  std::size_t prepared_ = 0;
  std::uint64_t painted_ = 0;
  std::uint64_t dropped_ = 0;
};

}  // namespace simgame
