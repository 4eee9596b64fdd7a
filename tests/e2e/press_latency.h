#pragma once
// The latency of each hook press, end to end: from the game time that the picture the worker
// grabbed shows, to the game acting on the press. Both logs keep the same monotonic clock, so the
// worker's moments (its "hook_input" diagnostics: grab start and end, decision, send) and the
// game's (the frames it had shown before the press, the moment it read the press, the moment its
// rules judged it) fall on one line.
#include <optional>
#include <vector>

#include "core/json.h"

namespace e2e {

// One hook press, in seconds. grab_age + processing + delivery + game_wait = total.
struct PressLatency {
  double grab_age = 0.0;    // the game time of the grabbed frame → the grab done
  double processing = 0.0;  // the grab done → the press sent
  double delivery = 0.0;    // sent → the game read the press
  double game_wait = 0.0;   // read → the game's rules acted on it
  double total = 0.0;
  double decision_to_send = 0.0;  // the part of the processing after the decision
  double on_screen = 0.0;         // the part of the grab age from the frame's send to the grab's start
  // Columns by which the apex at the game's press missed where the hook timer projected it (its
  // apex in the picture moved by its compensation); positive: the press came early. None without
  // the apex on both sides.
  std::optional<double> projection_miss;
};

struct ShownFrame {
  double drawn = 0.0;  // the game time its picture shows
  double sent = 0.0;   // when the game sent it to the server
  bool operator==(const ShownFrame&) const = default;
};

// The frame on the screen when the grab began at `captured`: the newest of `frames` ([[drawn,
// sent], ...], oldest first) sent to the server before then; none when every frame came later.
std::optional<ShownFrame> frame_grabbed(const core::Json& frames, double captured);

// Pairs every sent "hook_input" record of `diagnostics` with the game's "press_frames" event
// nearest to its send (within `pair_within` seconds; hook presses are more than a second apart)
// and the next "hook" event after it, in the order of `game_events`. Presses that cannot be
// paired, or whose grabbed frame is not among the logged ones, are left out.
std::vector<PressLatency> press_latencies(const std::vector<core::Json>& game_events,
                                          const std::vector<core::Json>& diagnostics, double pair_within = 0.25);

}  // namespace e2e
