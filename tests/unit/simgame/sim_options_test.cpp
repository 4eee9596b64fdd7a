// The simulated game's command line: the play options reach the fields they name, malformed,
// non-finite, out-of-range or contradictory values are refused, and the chores preset brings every
// chore within three minutes to a player at the worker's pace.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rules/chore_game.h"
#include "rules/game_names.h"
#include "rules_test_support.h"
#include "scene/inventory.h"
#include "scene/rod_screens.h"
#include "scene/side_task_elements.h"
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
                        "--catch-kg",
                        "0.81,1.31",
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
                        "30",
                        "--deaf-bites",
                        "2,5"});
  ASSERT_TRUE(o);
  EXPECT_TRUE(o->chores.needs.on);
  EXPECT_EQ(o->chores.needs.food_rate, 2.5);
  EXPECT_EQ(o->chores.needs.water, 0);
  EXPECT_EQ(o->chores.offers.at, (std::vector<double>{5.0, 60.5}));
  EXPECT_EQ(o->chores.trap.at, (std::vector<double>{9.0}));
  EXPECT_TRUE(o->chores.catch_titles);
  EXPECT_EQ(o->chores.catch_kg, (std::vector<double>{0.81, 1.31}));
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
  EXPECT_EQ(o->rules.deaf_bites, (std::vector<int>{2, 5}));

  const auto preset = parse({"--chores"});
  ASSERT_TRUE(preset);
  EXPECT_TRUE(preset->chores.needs.on && preset->chores.bag.on && preset->chores.catch_titles);
  EXPECT_FALSE(preset->chores.offers.at.empty());
  EXPECT_FALSE(preset->chores.trap.at.empty());
  EXPECT_GT(preset->rules.lose_every, 0);
  EXPECT_GT(preset->chores.bag.full_at, 0);
  EXPECT_TRUE(preset->chores.rod.on);
  EXPECT_GT(preset->chores.rod.bait, 0);
  EXPECT_GT(preset->chores.rod.line_snaps_at, 0);
  // The chore options adjust the preset wherever they stand; "--chores" as another option's value
  // is no preset.
  for (const auto& args : std::vector<std::vector<std::string>>{{"--chores", "--bait", "0", "--lose-every", "5"},
                                                                {"--bait", "0", "--lose-every", "5", "--chores"}}) {
    const auto adjusted = parse(args);
    ASSERT_TRUE(adjusted);
    EXPECT_EQ(adjusted->chores.rod.bait, 0);
    EXPECT_EQ(adjusted->rules.lose_every, 5);
    EXPECT_TRUE(adjusted->chores.rod.on && adjusted->chores.needs.on);
  }
  const auto titled = parse({"--title", "--chores"});
  ASSERT_TRUE(titled);
  EXPECT_EQ(titled->title, "--chores");
  EXPECT_FALSE(titled->chores.needs.on);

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
      {"--catch-kg", "0.5,0"},
      {"--lose-every", "0"},
      {"--fps", "0"},
      {"--backpack-free", "61"},
      {"--need-low", "101"},
      {"--scene-change-at", "-1"},
      {"--deaf-bites", "0"},
      {"--deaf-bites", "1,,2"},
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

// A player at the worker's pace that sees only the screen: it casts 2 s after the ready stage
// shows the cast prompt, hooks every bite and keeps every fish 2 s after the result shows; it
// restores a need whose chip stayed red for 5 s (and leaves an empty slot alone), declines an offer
// after 0.3 s, presses the trap while the marker is well inside the zone, moves the pockets into the
// backpack when the result shows the full band, and mends the rod from the menu as the automation
// does: the sinker, hook and bait by their empty icons, the line by the message, the wanted item by
// its tooltip (half a second per row hovered), another item when the wanted one is gone.
using test::kAim;
using test::kKeep;

class PacedPlayer {
 public:
  explicit PacedPlayer(ChoreGame& game) : game_(game) {}

  void step(double t) {
    game_.advance(t);
    const GameView& v = game_.view();
    const ChoreView& c = v.chores;
    if (v.stage != stage_) {
      stage_ = v.stage;
      stage_since_ = t;
    }
    look_after_needs(c, t);
    if (c.offer && !offer_since_) offer_since_ = t;
    if (offer_since_ && t - *offer_since_ >= 0.3) {
      game_.key('n', t);
      offer_since_.reset();
    }
    if (t < busy_until_) return;
    if (c.inventory) return move_pockets(*c.inventory, t);
    if (c.rod_menu) return mend_rod(*c.rod_menu, t);
    if (c.trap) return play_trap(*c.trap, t);
    if (v.stage == Stage::ready && c.rod_warning && t - stage_since_ >= 0.5) return key('g', t, 0.5);
    if (v.stage == Stage::ready && transfer_wanted_ && !c.cast_prompt_hidden) {
      transfer_wanted_ = false;
      open_inventory_ = true;
      return key('x', t, 3.0);
    }
    if (std::exchange(open_inventory_, false)) return key('i', t, 0.5);
    if (std::exchange(take_rod_, false)) return key('5', t, 0.5);
    fish(v, t);
  }

 private:
  // A key, then `busy` seconds before the next action.
  void key(char k, double t, double busy) {
    game_.key(k, t);
    busy_until_ = t + busy;
  }
  void click(cv::Point2d where, double t) {
    game_.left_button(true, where, false, t);
    game_.left_button(false, where, false, t);
  }
  static cv::Point2d centre(const cv::Rect& r) { return {r.x + r.width / 2.0, r.y + r.height / 2.0}; }

  void fish(const GameView& v, double t) {
    const double in_stage = t - stage_since_;
    if (v.stage == Stage::ready && !v.chores.cast_prompt_hidden && in_stage >= 2.0) click(kAim, t);
    if (v.stage == Stage::cast_power && v.rings.ring_colour == scene::RingColour::green) click(kAim, t);
    if (v.stage == Stage::bite && in_stage >= 0.2) click(kAim, t);
    if (v.stage == Stage::result && in_stage >= 2.0) {
      transfer_wanted_ = transfer_wanted_ || v.inventory_full;
      click(kKeep, t);
    }
  }

  void look_after_needs(const ChoreView& c, double t) {
    const std::array<scene::ChipLook, 2> chips{c.food_chip, c.water_chip};
    for (std::size_t i = 0; i < chips.size(); ++i) {
      if (chips[i] != scene::ChipLook::low) {
        red_since_[i].reset();
        continue;
      }
      if (!red_since_[i]) red_since_[i] = t;
      if (t - *red_since_[i] < 5.0 || t < quiet_until_[i]) continue;
      game_.key(static_cast<char>('1' + i), t);
      const ChoreView& after = game_.view().chores;
      const bool empty_slot = (i == 0 ? after.food_chip : after.water_chip) == scene::ChipLook::low;
      quiet_until_[i] = empty_slot ? t + 300.0 : t;
      red_since_[i].reset();
    }
  }

  void play_trap(const scene::TrapStrip& strip, double t) {
    const double marker = scene::trap_marker_centre(strip);
    if (marker < strip.zone_top + 8 || marker > strip.zone_bottom - 8) return;
    click(kAim, t);
    busy_until_ = t + 0.25;
  }

  void move_pockets(const scene::Inventory& inventory, double t) {
    for (const scene::InventoryItem& item : inventory.items) {
      if (item.place != scene::InventoryPlace::pockets || item.fish < 0) continue;
      const cv::Point p = scene::inventory_cell_centre(scene::kPocketsGrid, item.column, item.row);
      game_.left_button(true, p, true, t);
      game_.left_button(false, p, true, t);
      busy_until_ = t + 0.5;
      return;
    }
    key('i', t, 4.0);
    take_rod_ = true;
  }

  void mend_rod(const scene::RodMenu& menu, double t) {
    if (menu.list) return pick_item(*menu.list, t);
    std::optional<int> part;
    for (int i = 2; i < 5 && !part; ++i)
      if (menu.slots[static_cast<std::size_t>(i)] == scene::RodSlotLook::empty) part = i;
    for (int i = 0; i < 5 && !part && menu.missing; ++i)
      if (menu.message.find(kPartWords[static_cast<std::size_t>(i)]) != std::string::npos) part = i;
    if (!part) return key(ChoreGame::kEscape, t, 1.0);
    list_part_ = *part;
    click(centre(scene::rod_slot_rect(*part, {0, 0})), t);
    busy_until_ = t + 0.5;
  }

  void pick_item(const scene::RodItemList& list, double t) {
    static const std::array<std::string, 5> kWanted{"Котушка «Голяк»", "Волосінь «Шнурок»", "Грузило 25г", "Гачок №12",
                                                    "Кукурудза"};
    std::optional<cv::Point2d> chosen, fallback;
    int hovered = 0;
    for (int r = 0; r < static_cast<int>(list.rows.size()) && !chosen; ++r) {
      const cv::Rect row = scene::rod_row_rect(list_part_, {0, 0}, r);
      if (row.br().y > 1050) break;
      if (list.rows[static_cast<std::size_t>(r)].trash) continue;
      ++hovered;
      game_.pointer(centre(row), t);
      const auto& tooltip = game_.view().chores.rod_tooltip;
      if (tooltip && tooltip->name == kWanted[static_cast<std::size_t>(list_part_)]) chosen = centre(row);
      if (!fallback) fallback = centre(row);
    }
    ASSERT_TRUE(chosen || fallback) << "no stock for part " << list_part_;
    click(chosen ? *chosen : *fallback, t);
    busy_until_ = t + 0.5 * hovered + 0.5;
  }

  ChoreGame& game_;
  Stage stage_ = Stage::ready;
  double stage_since_ = 0.0;
  double busy_until_ = 0.0;
  std::optional<double> offer_since_;
  std::array<std::optional<double>, 2> red_since_;
  std::array<double, 2> quiet_until_{};
  bool transfer_wanted_ = false;
  bool open_inventory_ = false;
  bool take_rod_ = false;
  int list_part_ = 0;
};

TEST(SimOptions, ThePresetBringsEveryChoreWithinThreeMinutesAtAWorkersPace) {
  const auto o = parse({"--play", "--chores"});
  ASSERT_TRUE(o);
  // The fishing itself succeeds whenever the player presses; the reel takes 2 s, longer than a
  // forced loss needs.
  RulesSettings rules = o->rules;
  rules.cast_tolerance = 1000;
  rules.hook_tolerance = 100000;
  rules.progress_fill = 0.35;
  rules.progress_drain = -0.35;
  std::vector<std::pair<double, std::pair<std::string, core::Json>>> log;
  double t = 0.0;
  ChoreGame game(
      rules, o->chores,
      [&](const std::string& n, const core::Json& f) {
        log.push_back({t, {n, f}});
      },
      0.0);
  PacedPlayer player(game);
  for (; t < 180.0; t += 1.0 / 60.0) player.step(t);

  const auto first = [&](const std::string& name, const core::Json& fields) -> std::optional<double> {
    for (const auto& [when, event] : log) {
      if (event.first != name) continue;
      bool all = true;
      for (const auto& [key, value] : fields.items()) all = all && event.second.value(key, core::Json()) == value;
      if (all) return when;
    }
    return std::nullopt;
  };
  const std::vector<std::pair<std::string, core::Json>> chores = {
      {"need_low", {{"need", "food"}}},
      {"slot_used", {{"had_item", true}}},
      {"slot_used", {{"slot", 1}, {"had_item", false}}},
      {"need_low", {{"need", "water"}}},
      {"offer", {{"answer", "declined"}}},
      {"trap_end", {{"set", true}}},
      {"loss_message", core::Json::object()},
      {"catch", core::Json::object()},
      {"equip", {{"part", "hook"}, {"item", "Гачок №12"}}},
      {"equip", {{"part", "line"}, {"item", "Волосінь «Шнурок»"}}},
      {"equip", {{"part", "bait"}, {"item", "Кукурудза"}}},
      {"bag_move", core::Json::object()},
  };
  for (const auto& [name, fields] : chores) {
    const auto when = first(name, fields);
    EXPECT_TRUE(when) << name << " " << fields.dump();
    if (when) RecordProperty(name + fields.dump(), std::to_string(*when));
  }
  int declined = 0, other_answers = 0, traps = 0;
  for (const auto& [when, event] : log) {
    if (event.first == "offer") (event.second["answer"] == "declined" ? declined : other_answers) += 1;
    traps += event.first == "trap_start";
  }
  EXPECT_EQ(declined, 3);
  EXPECT_EQ(other_answers, 0);
  EXPECT_EQ(traps, 2);
}

}  // namespace
}  // namespace simgame
