#include "vision/engine/search_box.h"

#include <algorithm>

#include "core/json.h"

namespace vision {
namespace {

constexpr int kReelMarginX = 18, kReelMarginY = 16;
constexpr int kMarginX = 8, kMarginY = 6;
constexpr int kLocalLeft = 220, kLocalRight = 420;
constexpr int kLocalAboveReel = 260, kLocalAbove = 160;
constexpr int kLocalBelowCast = 520, kLocalBelowReel = 300, kLocalBelow = 150;

SearchBox clipped(int x1, int y1, int x2, int y2, int w, int h) {
  return {std::max(0, x1), std::max(0, y1), std::min(w, x2), std::min(h, y2)};
}

}  // namespace

core::Json SearchBox::to_json() const { return core::Json::array({x1, y1, x2, y2}); }

SearchBox tracking_box(int x, int y, int th, int tw, bool reel, int w, int h) {
  const int mx = reel ? kReelMarginX : kMarginX;
  const int my = reel ? kReelMarginY : kMarginY;
  return clipped(x - mx, y - my, x + tw + mx, y + th + my, w, h);
}

SearchBox local_box(int ax, int ay, bool reel_context, bool cast_anchor, int w, int h) {
  const int above = reel_context ? kLocalAboveReel : kLocalAbove;
  const int below = cast_anchor ? kLocalBelowCast : reel_context ? kLocalBelowReel : kLocalBelow;
  return clipped(ax - kLocalLeft, ay - above, ax + kLocalRight, ay + below, w, h);
}

}  // namespace vision
