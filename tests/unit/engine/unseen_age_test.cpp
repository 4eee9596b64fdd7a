// The age that the frame age does not see: half the gap since the grab before for a new wave
// picture, kept by its repeats, the last hook press's delay after its moment, both bounded, and
// nothing without a wave picture.
#include <gtest/gtest.h>

#include <vector>

#include "engine/frame/unseen_age.h"

namespace engine {
namespace {

struct Grab {
  double captured_at;
  bool wave;
  bool repeat;
  double added;
};

TEST(UnseenAge, NewPicturesAreHalfTheGapSinceTheGrabBefore) {
  UnseenAge age;
  const std::vector<Grab> grabs{
      {10.000, true, false, 0.0},         // the first wave picture: no grab before it
      {10.016, true, false, 0.008},       // came after the grab of 10.000
      {10.036, true, true, 0.008},        // a repeat keeps what its first sighting had
      {10.050, true, false, 0.007},       // new again: the gap is to the repeat's grab
      {10.150, true, false, 1.0 / 60.0},  // a long gap tells no more than 1/30 s
      {10.160, false, false, 0.0},        // no wave picture: nothing, and the grab before is gone
      {10.176, true, false, 0.0},         // so the next wave picture starts afresh
      {10.180, true, false, 0.002},
  };
  for (const Grab& g : grabs)
    EXPECT_NEAR(age.observe(g.captured_at, g.wave, g.repeat), g.added, 1e-12) << g.captured_at;
}

TEST(UnseenAge, AddsTheLastPressDelayToEveryWavePicture) {
  UnseenAge age;
  age.observe(20.000, true, false);
  age.press_sent(20.001, 20.0022);
  EXPECT_NEAR(age.observe(20.010, true, false), 0.005 + 0.0012, 1e-12);
  EXPECT_EQ(age.observe(20.020, false, false), 0.0);
  age.reset();
  EXPECT_NEAR(age.observe(21.000, true, false), 0.0012, 1e-12) << "the delay outlives a reset";
  age.press_sent(21.0, 21.5);
  EXPECT_NEAR(age.observe(21.6, true, true), UnseenAge::kLongestGap, 1e-12) << "a stalled press counts 1/30 s";
  age.press_sent(22.0, 21.9);
  EXPECT_EQ(age.observe(22.1, true, true), 0.0) << "never below nothing";
}

}  // namespace
}  // namespace engine
