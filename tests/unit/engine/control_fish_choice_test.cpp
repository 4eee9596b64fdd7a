// The keep-or-release click: once per appearance of the dialog, after two agreeing sightings, and
// again after the engine re-arms it for a click that was not sent.
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/control/fish_choice_controller.h"
#include "vision/fish_choice_vision.h"

namespace engine {
namespace {

vision::FishChoice dialog(double keep_x, double keep_y) {
  vision::FishChoice c;
  c.keep = {0.95, keep_x, keep_y};
  c.release = {0.95, keep_x + 250.0, keep_y};
  c.score = 0.95;
  return c;
}

// One probe: a dialog at `keep` (none: no dialog), and the point expected back.
struct Probe {
  double t;
  std::optional<vision::FishChoice> seen;
  std::optional<std::pair<double, double>> click;
  bool fresh = true;
};

void run(FishChoiceController& c, const std::vector<Probe>& probes) {
  for (const Probe& p : probes) {
    const auto got = c.step(p.seen ? &*p.seen : nullptr, p.t, p.fresh);
    ASSERT_EQ(got.has_value(), p.click.has_value()) << "at " << p.t;
    if (got) {
      EXPECT_EQ(got->x, p.click->first) << "at " << p.t;
      EXPECT_EQ(got->y, p.click->second) << "at " << p.t;
    }
  }
}

TEST(FishChoiceController, ClicksOncePerAppearance) {
  FishChoiceController keep("keep");
  run(keep, {{0.0, dialog(800, 820), std::nullopt},
             {0.25, dialog(803, 818), std::pair{803.0, 818.0}},  // the later point
             {0.5, dialog(803, 818), std::nullopt}});

  FishChoiceController release("release");
  run(release, {{0.0, dialog(800, 820), std::nullopt}, {0.25, dialog(800, 820), std::pair{1050.0, 820.0}}});
}

TEST(FishChoiceController, SightingsMustAgree) {
  struct Case {
    const char* what;
    double dt;
    double dx, dy;
    bool clicks;
  };
  const Case cases[] = {
      {"0.6 s apart", 0.6, 0, 0, true},          {"0.65 s apart", 0.65, 0, 0, false},
      {"5 px on both axes", 0.25, 5, -5, true},  {"6 px on one axis", 0.25, 0, 6, false},
      {"6 px on the other", 0.25, -6, 0, false},
  };
  for (const Case& k : cases) {
    FishChoiceController c("keep");
    const vision::FishChoice a = dialog(800, 820);
    const vision::FishChoice b = dialog(800 + k.dx, 820 + k.dy);
    EXPECT_FALSE(c.step(&a, 0.25, true)) << k.what;
    EXPECT_EQ(c.step(&b, 0.25 + k.dt, true).has_value(), k.clicks) << k.what;
  }
  // A sighting too old to confirm becomes the pending one.
  FishChoiceController c("keep");
  run(c, {{0.0, dialog(800, 820), std::nullopt},
          {0.65, dialog(800, 820), std::nullopt},
          {0.9, dialog(800, 820), std::pair{800.0, 820.0}}});
}

TEST(FishChoiceController, ReArmsAfterThreeQuartersOfASecondWithoutTheDialog) {
  {
    // Absent for only 0.25 s (measured from the first probe that missed it): no new click.
    FishChoiceController c("keep");
    run(c, {{0.0, dialog(800, 820), std::nullopt},
            {0.25, dialog(800, 820), std::pair{800.0, 820.0}},
            {0.5, std::nullopt, std::nullopt},
            {0.75, std::nullopt, std::nullopt},
            {1.0, dialog(800, 820), std::nullopt},
            {1.25, dialog(800, 820), std::nullopt}});
    EXPECT_TRUE(c.clicked());
  }
  {
    FishChoiceController c("keep");
    run(c, {{0.0, dialog(800, 820), std::nullopt},
            {0.25, dialog(800, 820), std::pair{800.0, 820.0}},
            {0.5, std::nullopt, std::nullopt},
            {1.0, std::nullopt, std::nullopt},
            {1.25, std::nullopt, std::nullopt},  // 0.75 s without it
            {1.5, dialog(810, 820), std::nullopt},
            {1.75, dialog(810, 820), std::pair{810.0, 820.0}}});
  }
}

TEST(FishChoiceController, StaleProbesOnlyDropThePendingSighting) {
  FishChoiceController c("keep");
  run(c, {{0.0, dialog(800, 820), std::nullopt},
          {0.125, dialog(800, 820), std::nullopt, /*fresh=*/false},
          {0.25, dialog(800, 820), std::nullopt},  // needs a new partner
          {0.375, dialog(800, 820), std::pair{800.0, 820.0}}});
  // A stale probe neither starts nor ends a spell without the dialog.
  run(c, {{0.5, std::nullopt, std::nullopt}});
  EXPECT_EQ(c.missing_since(), 0.5);
  run(c, {{1.0, std::nullopt, std::nullopt, /*fresh=*/false}});
  EXPECT_EQ(c.missing_since(), 0.5);
  EXPECT_TRUE(c.clicked());
}

TEST(FishChoiceController, RearmAsksAgainWithinTheSameAppearance) {
  FishChoiceController c("release");
  run(c, {{0.0, dialog(800, 820), std::nullopt}, {0.25, dialog(800, 820), std::pair{1050.0, 820.0}}});
  // The engine's click was not sent: two new agreeing sightings ask again, once.
  c.rearm();
  EXPECT_FALSE(c.clicked());
  EXPECT_FALSE(c.previous_at());
  run(c, {{0.5, dialog(800, 820), std::nullopt},
          {0.75, dialog(800, 820), std::pair{1050.0, 820.0}},
          {1.0, dialog(800, 820), std::nullopt}});
  c.reset();
  EXPECT_FALSE(c.last_seen());
  run(c, {{1.25, dialog(800, 820), std::nullopt}, {1.5, dialog(800, 820), std::pair{1050.0, 820.0}}});
}

TEST(FishChoiceController, ModeMustBeKeepOrRelease) {
  for (const char* mode : {"", "Keep", "drop"}) {
    try {
      FishChoiceController c(mode);
      ADD_FAILURE() << mode;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "fish choice must be keep or release");
    }
  }
}

}  // namespace
}  // namespace engine
