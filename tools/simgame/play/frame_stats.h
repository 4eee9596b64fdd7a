#pragma once
// Paint and present times of the play mode's frames, summed up in one line at the end.
#include <cstdint>
#include <string>
#include <vector>

namespace simgame {

class FrameStats {
 public:
  FrameStats() {
    paint_ms_.reserve(1 << 16);
    present_ms_.reserve(1 << 16);
    server_ms_.reserve(1 << 16);
  }
  void painted(double ms) {
    ++painted_;
    add(paint_ms_, ms);
  }
  void presented(double ms) {
    ++shown_;
    add(present_ms_, ms);
  }
  // From a shared put until its completion event was read: the server's part of presenting.
  void completed(double ms) { add(server_ms_, ms); }
  void late_tick() { ++late_ticks_; }

  // The figures cover the first 65536 samples of each kind; the counts cover every frame.
  // {"frames_painted", "frames_shown", "frames_dropped", "late_ticks", "paint_ms": {"mean", "p50",
  // "p95", "max"}, "present_ms": {...}, "server_ms": {...}, "presenter"} as one JSON text.
  std::string summary(std::uint64_t dropped, bool shared_memory) const;

 private:
  static void add(std::vector<double>& samples, double ms);

  std::vector<double> paint_ms_;
  std::vector<double> present_ms_;
  std::vector<double> server_ms_;
  std::uint64_t painted_ = 0;
  std::uint64_t shown_ = 0;
  std::uint64_t late_ticks_ = 0;
};

}  // namespace simgame
