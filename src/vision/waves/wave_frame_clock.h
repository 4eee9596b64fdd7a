#pragma once
// Tells, frame by frame, whether the bite-wave picture repeats the previous one and how long ago
// (in capture time) it last changed, so that an unchanged picture ages like an old frame.
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/json_fwd.h"

namespace vision {

struct WaveFrameObservation {
  bool duplicate = false;
  double age = 0.0;  // seconds since the picture first appeared, never negative
};

class WaveFrameClock {
 public:
  // Forgets the last picture.
  void reset();

  // Outside the hook phase, or without a stamp, the clock resets and answers (false, 0.0).
  // Otherwise a stamp equal to the last distinct one is a duplicate aged from the capture time of
  // its first sighting; any other stamp starts a new picture at `captured_at`. Only the previous
  // distinct stamp is remembered, so A, B, A makes the second A new.
  WaveFrameObservation observe(std::optional<std::uint32_t> stamp, double captured_at, std::string_view phase = "hook");

  std::optional<std::uint32_t> stamp() const { return stamp_; }
  std::optional<double> changed_at() const { return changed_at_; }

 private:
  std::optional<std::uint32_t> stamp_;
  std::optional<double> changed_at_;
};

// The "wave_stamp" of a detection's info map; none when absent or not an unsigned 32-bit integer.
std::optional<std::uint32_t> wave_stamp_of(const core::Json& info);

}  // namespace vision
