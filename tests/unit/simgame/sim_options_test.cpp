// The simulated game's command line: the play options reach the fields they name, and malformed,
// non-finite, out-of-range or contradictory values are refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim_options.h"

namespace simgame {
namespace {

std::optional<SimOptions> parse(const std::vector<std::string>& args) {
  std::string error;
  auto o = parse_options(args, error);
  EXPECT_EQ(o.has_value(), error.empty()) << error;
  return o;
}

TEST(SimOptions, PlayOptionsReachTheirFields) {
  const auto o = parse({"--play",
                        "--seed",
                        "18446744073709551615",
                        "--noise",
                        "3.000000",
                        "--jitter-ms",
                        "8",
                        "--distractors",
                        "12",
                        "--inventory-full",
                        "--ring-speed",
                        "41.5",
                        "--cast-tolerance",
                        "7",
                        "--wave-speed-min",
                        "150",
                        "--wave-speed-max",
                        "250.5",
                        "--hook-tolerance",
                        "19",
                        "--bite-delay-min",
                        "1.25",
                        "--bite-delay-max",
                        "1.5",
                        "--line-speed",
                        "2",
                        "--marker-speed",
                        "33",
                        "--progress-fill",
                        "0.45",
                        "--progress-drain",
                        "0.05",
                        "--screenshots",
                        "shots",
                        "--stats",
                        "--width",
                        "1920",
                        "--height",
                        "1080"});
  ASSERT_TRUE(o);
  EXPECT_TRUE(o->play);
  EXPECT_TRUE(o->stats);
  EXPECT_EQ(o->rules.seed, 18446744073709551615ull);
  EXPECT_EQ(o->noise, 3.0);
  EXPECT_EQ(o->jitter_ms, 8.0);
  EXPECT_EQ(o->distractors, 12);
  EXPECT_TRUE(o->rules.inventory_full);
  EXPECT_EQ(o->rules.ring_speed, 41.5);
  EXPECT_EQ(o->rules.cast_tolerance, 7);
  EXPECT_EQ(o->rules.wave_speed_min, 150.0);
  EXPECT_EQ(o->rules.wave_speed_max, 250.5);
  EXPECT_EQ(o->rules.hook_tolerance, 19);
  EXPECT_EQ(o->rules.bite_delay_min, 1.25);
  EXPECT_EQ(o->rules.bite_delay_max, 1.5);
  EXPECT_EQ(o->rules.line_speed, 2.0);
  EXPECT_EQ(o->rules.marker_speed, 33.0);
  EXPECT_EQ(o->rules.progress_fill, 0.45);
  EXPECT_EQ(o->rules.progress_drain, 0.05);
  EXPECT_EQ(o->screenshots, "shots");
  EXPECT_FALSE(o->render);

  const auto still = parse({"--render", "cast_power", "--out", "a.png"});
  ASSERT_TRUE(still);
  EXPECT_EQ(still->render, Stage::cast_power);
  EXPECT_FALSE(still->play);
}

TEST(SimOptions, ChoresAreOffUnlessSwitchedOn) {
  const auto plain = parse({"--play"});
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->chores.needs.on);
  EXPECT_TRUE(plain->chores.offers.at.empty());
  EXPECT_TRUE(plain->chores.trap.at.empty());
  EXPECT_FALSE(plain->chores.bag.on);
  EXPECT_FALSE(plain->chores.rod.on);
  EXPECT_FALSE(plain->chores.catch_titles);
  EXPECT_FALSE(plain->chores.loss_messages);
  EXPECT_EQ(plain->rules.lose_every, 0);
  EXPECT_EQ(plain->fps, 60);
  EXPECT_LT(plain->scene_change_at, 0.0);

  const auto o = parse({"--needs",
                        "--food-rate",
                        "2.5",
                        "--water",
                        "0",
                        "--offers-at",
                        "5,60.5",
                        "--traps-at",
                        "9",
                        "--catch-titles",
                        "--lose-every",
                        "4",
                        "--bag",
                        "--bag-full-at",
                        "7",
                        "--backpack-free",
                        "2",
                        "--pocket-fish",
                        "5",
                        "--rod",
                        "--bait",
                        "3",
                        "--line-snaps-at",
                        "2",
                        "--stock",
                        "hook=Гачок №6|Гачок №12",
                        "--stock",
                        "bait=",
                        "--trash-rows",
                        "0",
                        "--fps",
                        "240",
                        "--scene-change-at",
                        "30"});
  ASSERT_TRUE(o);
  EXPECT_TRUE(o->chores.needs.on);
  EXPECT_EQ(o->chores.needs.food_rate, 2.5);
  EXPECT_EQ(o->chores.needs.water, 0);
  EXPECT_EQ(o->chores.offers.at, (std::vector<double>{5.0, 60.5}));
  EXPECT_EQ(o->chores.trap.at, (std::vector<double>{9.0}));
  EXPECT_TRUE(o->chores.catch_titles);
  EXPECT_TRUE(o->chores.loss_messages);
  EXPECT_EQ(o->rules.lose_every, 4);
  EXPECT_TRUE(o->chores.bag.on);
  EXPECT_EQ(o->chores.bag.full_at, 7);
  EXPECT_EQ(o->chores.bag.backpack_free, 2);
  EXPECT_EQ(o->chores.bag.pocket_fish, 5);
  EXPECT_TRUE(o->chores.rod.on);
  EXPECT_EQ(o->chores.rod.bait, 3);
  EXPECT_EQ(o->chores.rod.line_snaps_at, 2);
  EXPECT_EQ(o->chores.rod.stock[3], (std::vector<std::string>{"Гачок №6", "Гачок №12"}));
  EXPECT_TRUE(o->chores.rod.stock[4].empty());
  EXPECT_EQ(o->chores.rod.stock[0], plain->chores.rod.stock[0]);
  EXPECT_EQ(o->chores.rod.trash_rows, 0);
  EXPECT_EQ(o->fps, 240);
  EXPECT_EQ(o->scene_change_at, 30.0);

  const auto preset = parse({"--chores"});
  ASSERT_TRUE(preset);
  EXPECT_TRUE(preset->chores.needs.on && preset->chores.bag.on && preset->chores.catch_titles);
  EXPECT_FALSE(preset->chores.offers.at.empty());
  EXPECT_FALSE(preset->chores.trap.at.empty());
  EXPECT_GT(preset->rules.lose_every, 0);

  const auto still = parse({"--render", "trap", "--out", "a.png"});
  ASSERT_TRUE(still);
  EXPECT_EQ(still->render, Stage::ready);
  EXPECT_EQ(still->render_chore, "trap");
}

TEST(SimOptions, RefusesBadValues) {
  const std::vector<std::vector<std::string>> refused = {
      {"--noise", "nan"},
      {"--noise", "-0.5"},
      {"--noise", "3x"},
      {"--noise", ""},
      {"--jitter-ms", "inf"},
      {"--jitter-ms", "1001"},
      {"--seed", "-1"},
      {"--seed", "1e3"},
      {"--distractors", "2.5"},
      {"--distractors", "-1"},
      {"--ring-speed", "0"},
      {"--line-speed", "-2"},
      {"--cast-tolerance", "-1"},
      {"--hook-tolerance", "x"},
      {"--progress-fill", "0x1"},
      {"--wave-speed-min", "400"},  // above the default maximum
      {"--bite-delay-max", "1"},    // below the default minimum
      {"--render", "fishing", "--out", "a.png"},
      {"--render", "ready"},  // no output file
      {"--out", "a.png"},
      {"--marker-speed"},  // no value
      {"--plays"},
      {"--offers-at", "5,"},
      {"--offers-at", "-1"},
      {"--traps-at", ""},
      {"--lose-every", "0"},
      {"--fps", "0"},
      {"--backpack-free", "61"},
      {"--need-low", "101"},
      {"--scene-change-at", "-1"},
      {"--stock", "rod=Гачок №6"},
      {"--stock", "hook"},
      {"--stock", "hook=Гачок №6|"},
      {"--stock", "hook=|Гачок №6"},
      {"--stock", "hook=a||b"},
      {"--trash-rows", "-1"},
  };
  for (const auto& args : refused) {
    std::string error;
    EXPECT_FALSE(parse_options(args, error)) << args[0];
    EXPECT_FALSE(error.empty()) << args[0];
  }
}

}  // namespace
}  // namespace simgame
