#pragma once
// The boxes in which the frame search looks for the phase templates: half-open pixel ranges
// (x1, y1) .. (x2, y2) of the frame, clipped to it.
#include "core/json_fwd.h"

namespace vision {

struct SearchBox {
  int x1 = 0;
  int y1 = 0;
  int x2 = 0;
  int y2 = 0;

  bool empty() const { return x2 <= x1 || y2 <= y1; }
  core::Json to_json() const;  // [x1, y1, x2, y2]
  bool operator==(const SearchBox&) const = default;
};

// The box that tracks a detection whose template (`th` x `tw`) lies at (x, y): the template's
// placement widened by 18 x 16 px for a reel detection, 8 x 6 px for any other, clipped to the
// frame (`w` x `h`).
SearchBox tracking_box(int x, int y, int th, int tw, bool reel, int w, int h);

// The box searched near the anchor at (ax, ay): 220 px left of it to 420 px right; 260 px above in
// reel context, else 160; below it 520 px for a cast anchor, else 300 in reel context, else 150.
// Clipped to the frame.
SearchBox local_box(int ax, int ay, bool reel_context, bool cast_anchor, int w, int h);

}  // namespace vision
