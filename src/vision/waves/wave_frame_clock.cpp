#include "vision/waves/wave_frame_clock.h"

#include <algorithm>
#include <limits>

#include "core/json.h"

namespace vision {

void WaveFrameClock::reset() {
  stamp_.reset();
  changed_at_.reset();
}

WaveFrameObservation WaveFrameClock::observe(std::optional<std::uint32_t> stamp, double captured_at,
                                             std::string_view phase) {
  if (phase != "hook" || !stamp) {
    reset();
    return {false, 0.0};
  }
  const bool duplicate = changed_at_.has_value() && stamp_ == stamp;
  if (!duplicate) {
    stamp_ = stamp;
    changed_at_ = captured_at;
  }
  return {duplicate, std::max(0.0, captured_at - *changed_at_)};
}

std::optional<std::uint32_t> wave_stamp_of(const core::Json& info) {
  const core::Json* stamp = core::json_find(info, "wave_stamp");
  if (stamp == nullptr || !stamp->is_number_integer()) return std::nullopt;
  if (stamp->is_number_unsigned()) {
    const auto value = stamp->get<std::uint64_t>();
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(value);
  }
  const auto value = stamp->get<std::int64_t>();
  if (value < 0 || value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

}  // namespace vision
