#pragma once
// Estimates how often the game actually redraws the reel display from the stamp (a checksum of the
// reel crop) of each frame's reading: the median of the recent intervals between stamp changes,
// raised to the time since the last change when the display has been still for longer.
#include <cstdint>
#include <optional>

#include "engine/control/bounded_queue.h"

namespace engine {

class RenderCadence {
 public:
  using Stamp = std::int64_t;

  RenderCadence() { reset(); }
  void reset();

  // Records the frame captured at `now` with `stamp` (none: no stamp, which starts over) and
  // gives the visual interval in seconds, or none until three intervals have been measured.
  std::optional<double> observe(std::optional<Stamp> stamp, double now);

  std::optional<Stamp> last_stamp() const { return last_stamp_; }
  std::optional<double> changed_at() const { return changed_at_; }
  std::optional<double> last_seen() const { return last_seen_; }
  const BoundedQueue<double, 7>& intervals() const { return intervals_; }

 private:
  std::optional<Stamp> last_stamp_;
  std::optional<double> changed_at_;
  std::optional<double> last_seen_;
  BoundedQueue<double, 7> intervals_;
};

}  // namespace engine
