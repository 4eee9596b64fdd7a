#include "core/clock.h"

#include <gtest/gtest.h>

TEST(FakeClock, MovesOnlyWhenSleptOrAdvanced) {
  core::FakeClock clock(5.0);
  EXPECT_EQ(clock.now(), 5.0);
  clock.sleep(0.25);
  clock.sleep(-1.0);
  clock.advance(0.5);
  EXPECT_EQ(clock.now(), 5.75);
}

TEST(SteadyClock, IsMonotonic) {
  auto& clock = core::SteadyClock::instance();
  double a = clock.now();
  double b = clock.now();
  EXPECT_LE(a, b);
}
