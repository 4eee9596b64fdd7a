// The wave frame clock: repeats of the bite-wave picture age by capture time; anything but a
// hook frame with a stamp starts it afresh.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/json.h"
#include "vision/waves/wave_frame_clock.h"

namespace {

using vision::WaveFrameClock;

struct Frame {
  std::optional<std::uint32_t> stamp;
  double captured_at;
  const char* phase;
  bool duplicate;
  double age;
};

void run(const char* name, const std::vector<Frame>& frames) {
  WaveFrameClock clock;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const Frame& f = frames[i];
    const auto seen = clock.observe(f.stamp, f.captured_at, f.phase);
    EXPECT_EQ(seen.duplicate, f.duplicate) << name << " frame " << i;
    EXPECT_EQ(seen.age, f.age) << name << " frame " << i;
  }
}

TEST(WaveFrameClock, Sequences) {
  constexpr std::uint32_t A = 0xA11CEu, B = 0xB0Bu;
  run("fresh, then the same stamp 0.05 s and 0.1 s later",
      {{A, 10.0, "hook", false, 0.0}, {A, 10.05, "hook", true, 10.05 - 10.0}, {A, 10.1, "hook", true, 10.1 - 10.0}});
  run("a different stamp restarts the age", {{A, 10.0, "hook", false, 0.0},
                                             {A, 10.2, "hook", true, 10.2 - 10.0},
                                             {B, 10.3, "hook", false, 0.0},
                                             {B, 10.4, "hook", true, 10.4 - 10.3}});
  run("A, B, A: the picture that returns is new",
      {{A, 1.0, "hook", false, 0.0}, {B, 1.1, "hook", false, 0.0}, {A, 1.2, "hook", false, 0.0}});
  for (const char* phase : {"reel", "cast", "cast_power", "unknown"})
    run(phase, {{A, 1.0, "hook", false, 0.0},
                {A, 1.5, phase, false, 0.0},
                {A, 2.0, "hook", false, 0.0},
                {A, 2.5, "hook", true, 0.5}});
  run("a hook frame without a stamp clears the clock",
      {{A, 1.0, "hook", false, 0.0}, {std::nullopt, 1.5, "hook", false, 0.0}, {A, 2.0, "hook", false, 0.0}});
  run("a repeat captured before the first sighting has age 0.0",
      {{A, 5.0, "hook", false, 0.0}, {A, 4.9, "hook", true, 0.0}});
}

TEST(WaveFrameClock, DefaultPhaseIsHookAndResetForgets) {
  WaveFrameClock clock;
  EXPECT_FALSE(clock.observe(7u, 1.0).duplicate);
  EXPECT_EQ(clock.stamp(), 7u);
  EXPECT_EQ(clock.changed_at(), 1.0);
  EXPECT_TRUE(clock.observe(7u, 1.25).duplicate);
  clock.reset();
  EXPECT_FALSE(clock.stamp().has_value());
  EXPECT_FALSE(clock.changed_at().has_value());
  EXPECT_FALSE(clock.observe(7u, 1.5).duplicate);
}

TEST(WaveFrameClock, StampOfADetectionInfo) {
  EXPECT_EQ(vision::wave_stamp_of(core::Json{{"wave_stamp", 4294967295u}}), 4294967295u);
  EXPECT_EQ(vision::wave_stamp_of(core::Json{{"wave_stamp", 0}}), 0u);
  EXPECT_FALSE(vision::wave_stamp_of(core::Json::object()).has_value());
  EXPECT_FALSE(vision::wave_stamp_of(core::Json{{"wave_stamp", nullptr}}).has_value());
  EXPECT_FALSE(vision::wave_stamp_of(core::Json{{"wave_stamp", -1}}).has_value());
}

}  // namespace
