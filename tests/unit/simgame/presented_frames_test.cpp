// The history of shown frames that goes with a press: oldest first, the newest kept when the ring
// wraps, each frame's game time beside the moment it was sent.
#include <gtest/gtest.h>

#include "core/json.h"
#include "play/presented_frames.h"

namespace simgame {
namespace {

TEST(PresentedFrames, KeepsTheNewestFramesOldestFirst) {
  PresentedFrames frames;
  EXPECT_EQ(frames.to_json(), core::Json::array());
  frames.shown(1.0, 1.004);
  frames.shown(2.0, 2.003);
  EXPECT_EQ(frames.to_json(), core::Json::parse("[[1.0, 1.004], [2.0, 2.003]]"));

  for (int i = 3; i <= 40; ++i) frames.shown(i, i + 0.5);
  const core::Json kept = frames.to_json();
  ASSERT_EQ(kept.size(), PresentedFrames::kKept);
  EXPECT_EQ(kept.front(), core::Json::array({41.0 - PresentedFrames::kKept, 41.5 - PresentedFrames::kKept}));
  EXPECT_EQ(kept.back(), core::Json::array({40.0, 40.5}));
}

}  // namespace
}  // namespace simgame
