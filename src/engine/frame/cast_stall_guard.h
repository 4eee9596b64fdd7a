#pragma once
// Notices a run that keeps seeing the ready-to-cast picture without casting. Whatever left the
// cast decision waiting (a click the game did not act on, a flag that no later frame clears), the
// run must not sit in front of a ready game for ever while it reports itself as fishing. Engine
// thread only.
#include <optional>

namespace engine {

class CastStallGuard {
 public:
  // The cast-ready click comes at most 1.12 s after the ready picture appears (0.12 s of ready
  // frames, and more than 1.0 s after the previous cast click). Five of those without a click is
  // a stall, not a slow frame or a dropped picture.
  static constexpr double kBoundSeconds = 5 * (1.0 + 0.12);
  // A ready picture missing for longer than this ends the spell (another phase came).
  static constexpr double kGapSeconds = 1.0;

  // One fresh frame at `now`: `ready` when it shows the ready-to-cast picture, `cast_sent` when a
  // cast click went out for it. True once when the ready picture has been seen for the bound
  // without a cast; the next spell then begins afresh.
  bool observe(bool ready, bool cast_sent, double now);

  // The start of the current spell of ready pictures without a cast, if any.
  std::optional<double> since() const { return since_; }

 private:
  std::optional<double> since_;
  double last_seen_ = 0.0;
};

}  // namespace engine
