// A bite that goes unhooked must not end the fishing: the game takes no press during one chosen
// bite (as when its window does not get the click), the waves pass and the game shows the
// ready-to-cast picture again; the worker casts again soon and the run goes on catching. Run at
// two client sizes, with and without a window manager.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>

#include "fishing_world.h"
#include "run_checks.h"
#include "support/x_display.h"

namespace e2e {
namespace {

constexpr int kDeafBite = 2;
constexpr double kRunSeconds = 120.0;   // bound for the whole run
// From the ready picture after the missed bite to the cast the game took: the engine's stall
// bound (5.6 s) and room for a loaded machine.
constexpr double kRecastSeconds = 8.0;
constexpr double kExitSeconds = 30.0;

// What the game log says about the cycle after the deaf bite.
struct AfterMiss {
  std::optional<double> ready_at;  // the ready picture after the missed bite
  std::optional<double> cast_at;   // the next cast the game took (its ready press)
  int caught_after = 0;            // catches after that cast
  std::string stage;               // the game's last stage
};

AfterMiss after_miss(const GameLog& game) {
  AfterMiss a;
  bool ignored = false, missed = false;
  for (const core::Json& e : game.events()) {
    const std::string name = e.value("event", "");
    if (name == "state") a.stage = e.value("state", "");
    if (name == "press_ignored") ignored = true;
    if (ignored && name == "cycle_end" && e.value("outcome", "") == "missed_bite") missed = true;
    if (!missed) continue;
    if (!a.ready_at && name == "state" && a.stage == "ready") a.ready_at = e.value("time", 0.0);
    if (a.ready_at && !a.cast_at && name == "state" && e.value("reason", "") == "start") a.cast_at = e.value("time", 0.0);
    if (a.cast_at && name == "cycle_end" && e.value("outcome", "") == "caught") ++a.caught_after;
  }
  return a;
}

struct Desktop {
  int width;
  int height;
  bool window_manager;
  std::uint64_t seed;
};

void PrintTo(const Desktop& s, std::ostream* out) {
  *out << s.width << "x" << s.height << (s.window_manager ? " matchbox" : " bare") << " seed " << s.seed;
}

class FishingEndToEndMissedBite : public ::testing::TestWithParam<Desktop> {};

TEST_P(FishingEndToEndMissedBite, CastsAgainAfterAnUnhookedBite) {
  QF_REQUIRE_XVFB();
  const Desktop s = GetParam();
  FishingWorld world(WorldOptions{.width = s.width,
                                  .height = s.height,
                                  .seed = s.seed,
                                  .game_arguments = {"--deaf-bites", std::to_string(kDeafBite)},
                                  .window_manager = s.window_manager});
  world.start_worker();

  const bool went_on = world.run_until([&] { return after_miss(world.game()).caught_after >= 1; }, kRunSeconds);
  const AfterMiss a = after_miss(world.game());
  ASSERT_TRUE(a.ready_at) << "the deaf bite was never missed; game cycles " << world.game().cycles()
                          << ", stage \"" << a.stage << "\", worker events: " << world.worker_events().size()
                          << ", worker states: " << core::Json(events_named(world, "state")).dump();
  ASSERT_TRUE(a.cast_at) << "no cast after the missed bite: the run stalled in stage \"" << a.stage << "\" for "
                         << kRunSeconds << " s";
  const double recast = *a.cast_at - *a.ready_at;
  std::printf("[ FIGURES  ] %dx%d %s: cast %.2f s after the ready picture that followed the missed bite\n", s.width,
              s.height, s.window_manager ? "matchbox" : "bare", recast);
  RecordProperty("recast_seconds", std::to_string(recast));
  EXPECT_LT(recast, kRecastSeconds);
  EXPECT_TRUE(went_on) << "no catch after the cast that followed the missed bite";

  world.stop_worker();
  ASSERT_TRUE(world.run_until([&] { return world.worker_exit().has_value(); }, kExitSeconds));
  EXPECT_EQ(*world.worker_exit(), (core::Json{{"code", 0}, {"requested", true}}));
  EXPECT_EQ(left_held(world.game()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Desktops, FishingEndToEndMissedBite,
                         ::testing::Values(Desktop{1920, 1080, false, 31}, Desktop{1280, 720, false, 32},
                                           Desktop{1920, 1080, true, 33}, Desktop{1280, 720, true, 34}),
                         [](const ::testing::TestParamInfo<Desktop>& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) +
                                  (info.param.window_manager ? "Matchbox" : "Bare");
                         });

}  // namespace
}  // namespace e2e
