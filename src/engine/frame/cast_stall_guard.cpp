#include "engine/frame/cast_stall_guard.h"

namespace engine {

bool CastStallGuard::observe(bool ready, bool cast_sent, double now) {
  const bool gap = since_ && now - last_seen_ > kGapSeconds;
  if (cast_sent || (gap && !ready)) {
    since_.reset();
    return false;
  }
  if (!ready) return false;
  if (!since_ || gap) since_ = now;
  last_seen_ = now;
  if (now - *since_ < kBoundSeconds) return false;
  since_.reset();
  return true;
}

}  // namespace engine
