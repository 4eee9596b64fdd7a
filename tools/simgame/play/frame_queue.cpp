#include "play/frame_queue.h"

#include <algorithm>

namespace simgame {

cv::Mat& FrameQueue::prepare() {
  const auto free = std::find_if(frames_.begin(), frames_.end(), [](const Frame& f) { return !f.waiting; });
  prepared_ = static_cast<std::size_t>(free - frames_.begin());
  if (free == frames_.end()) frames_.emplace_back();
  return frames_[prepared_].pixels;
}

void FrameQueue::push(Stage stage, double drawn, double due) {
  Frame& f = frames_.at(prepared_);
  f.stage = stage;
  f.drawn = drawn;
  f.due = due;
  f.order = ++painted_;
  f.waiting = true;
}

std::optional<double> FrameQueue::next_due() const {
  std::optional<double> earliest;
  for (const Frame& f : frames_)
    if (f.waiting && (!earliest || f.due < *earliest)) earliest = f.due;
  return earliest;
}

const FrameQueue::Frame* FrameQueue::take_due(double now) {
  Frame* newest = nullptr;
  for (Frame& f : frames_)
    if (f.waiting && f.due <= now && (!newest || f.order > newest->order)) newest = &f;
  if (!newest) return nullptr;
  for (Frame& f : frames_) {
    if (!f.waiting || f.order > newest->order) continue;
    f.waiting = false;
    if (&f != newest) ++dropped_;
  }
  return newest;
}

std::size_t FrameQueue::waiting() const {
  return static_cast<std::size_t>(
      std::count_if(frames_.begin(), frames_.end(), [](const Frame& f) { return f.waiting; }));
}

}  // namespace simgame
