// The chores' rules alone, on explicit time: needs, offers, trap and bag.
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/json.h"
#include "rules/bag_rules.h"
#include "rules/needs_rules.h"
#include "rules/offer_rules.h"
#include "rules/rod_rules.h"
#include "rules/trap_rules.h"
#include "rules_test_support.h"
#include "scene/scene_geometry.h"

namespace simgame {
namespace {

using core::Json;

using Log = test::EventRecord;

// --- Needs ---------------------------------------------------------------------------------

TEST(NeedsRules, ChipTurnsRedBelowTheLowMarkOncePerSpell) {
  NeedsSettings s{true, 2.0, 1.0, 30.0, 1, 0};
  struct Case {
    double t;
    scene::ChipLook food, water;
  };
  // Food reaches 30 at 35 s, water at 70 s; the mark itself is not low yet.
  const std::vector<Case> cases{{0.0, scene::ChipLook::normal, scene::ChipLook::normal},
                                {35.0, scene::ChipLook::normal, scene::ChipLook::normal},
                                {35.01, scene::ChipLook::low, scene::ChipLook::normal},
                                {70.01, scene::ChipLook::low, scene::ChipLook::low},
                                {500.0, scene::ChipLook::low, scene::ChipLook::low}};
  NeedsRules needs(s, 0.0);
  Log log;
  for (const Case& c : cases) {
    needs.advance(c.t, log.sink());
    EXPECT_EQ(needs.chip(NeedsRules::food, c.t), c.food) << c.t;
    EXPECT_EQ(needs.chip(NeedsRules::water, c.t), c.water) << c.t;
  }
  const auto low = log.named("need_low");
  ASSERT_EQ(low.size(), 2u);
  EXPECT_EQ(low[0]["need"], "food");
  EXPECT_EQ(low[1]["need"], "water");
}

TEST(NeedsRules, AnItemRestoresItsNeedAndAnEmptySlotChangesNothing) {
  NeedsRules needs({true, 2.0, 2.0, 30.0, 1, 0}, 0.0);
  Log log;
  needs.advance(40.0, log.sink());
  needs.use_slot(1, 40.0, log.sink());  // one food item
  needs.use_slot(2, 40.0, log.sink());  // no drink
  needs.use_slot(3, 40.0, log.sink());  // no such slot
  EXPECT_EQ(needs.level(NeedsRules::food, 40.0), 100.0);
  EXPECT_EQ(needs.chip(NeedsRules::water, 40.0), scene::ChipLook::low);
  EXPECT_EQ(needs.items(NeedsRules::food), 0);
  needs.use_slot(1, 80.0, log.sink());  // the food slot is empty now
  EXPECT_EQ(needs.chip(NeedsRules::food, 80.0), scene::ChipLook::low);
  const auto used = log.named("slot_used");
  ASSERT_EQ(used.size(), 3u);
  EXPECT_EQ(used[0], (Json{{"slot", 1}, {"had_item", true}, {"need", "food"}}));
  EXPECT_EQ(used[1], (Json{{"slot", 2}, {"had_item", false}, {"need", "water"}}));
  EXPECT_EQ(used[2], (Json{{"slot", 1}, {"had_item", false}, {"need", "food"}}));
  // The food ran low again after its restore: a second spell.
  EXPECT_EQ(log.named("need_low").size(), 3u);
}

// --- Offers --------------------------------------------------------------------------------

TEST(OfferRules, AnOfferEndsByNByYOrByItsTimeOut) {
  struct Case {
    const char* key;  // "y", "n" or nullptr: no answer
    double answer_at;
    const char* answer;
    double after_s;
  };
  const std::vector<Case> cases{
      {"n", 12.5, "declined", 2.5}, {"y", 39.99, "accepted", 29.99}, {nullptr, 0.0, "expired", 30.0}};
  for (const Case& c : cases) {
    OfferRules offers({{10.0}, 30.0}, 0.0, 7);
    Log log;
    EXPECT_FALSE(offers.answer(false, 9.9, log.sink())) << "no offer yet";
    offers.advance(10.0, log.sink());
    ASSERT_TRUE(offers.prompt());
    if (c.key) EXPECT_TRUE(offers.answer(std::string(c.key) == "y", c.answer_at, log.sink()));
    offers.advance(45.0, log.sink());
    EXPECT_FALSE(offers.prompt());
    const auto ended = log.named("offer");
    ASSERT_EQ(ended.size(), 1u) << c.answer;
    EXPECT_EQ(ended[0], (Json{{"answer", c.answer}, {"after_s", c.after_s}}));
    EXPECT_FALSE(offers.answer(false, 46.0, log.sink())) << "an ended offer takes no key";
  }
}

TEST(OfferRules, APromptKeepsItsGapInsideTheRegionAndClearOfTheGame) {
  std::mt19937_64 rng(3);
  int low_gap = 1000, high_gap = 0;
  for (int i = 0; i < 400; ++i) {
    const scene::OfferPrompt p = place_offer(rng);
    const cv::Rect panel = scene::offer_panel(p);
    ASSERT_GE(p.gap, 360);
    ASSERT_LE(p.gap, 620);
    ASSERT_EQ(panel & kOfferRegion, panel);
    for (const cv::Rect& r : offer_keep_clear()) ASSERT_EQ((panel & r).area(), 0) << r.x << "," << r.y;
    // The caps lie inside the panel, Y left of N.
    const cv::Rect y = scene::kOfferYCap + p.shift;
    ASSERT_EQ(y & panel, y);
    ASSERT_EQ((y + cv::Point(p.gap, 0)) & panel, y + cv::Point(p.gap, 0));
    low_gap = std::min(low_gap, p.gap);
    high_gap = std::max(high_gap, p.gap);
  }
  EXPECT_LT(low_gap, 400);
  EXPECT_GT(high_gap, 500);
}

// --- Trap ----------------------------------------------------------------------------------

TEST(TrapRules, APressIsJudgedByTheMarkerRowAtItsArrival) {
  // Zone rows 400..459; the marker's centre is its top row + 1.5, so the rows either side of an
  // edge decide.
  struct Case {
    double marker_top;
    double speed;
    double press_after;
    bool good;
  };
  const std::vector<Case> cases{
      {399.0, 0.0, 0.0, true},      // centre 400.5: just inside the zone's first row
      {398.0, 0.0, 0.0, false},     // centre 399.5
      {457.0, 0.0, 0.0, true},      // centre 458.5: just inside the zone's last row
      {458.0, 0.0, 0.0, false},     // centre 459.5
      {360.0, 80.0, 0.5, true},     // moved down 40 rows since the start: centre 401.5
      {380.0, 200.0, 0.5, false},   // centre 481.5
      {370.0, -200.0, 0.1, false},  // bounced at the track's top (358): centre 367.5
  };
  for (const Case& c : cases) {
    TrapRules trap({{}, 3, 12.0}, 0.0, 1);
    Log log;
    trap.start_round(10.0, 400, 459, c.marker_top, c.speed);
    ASSERT_TRUE(trap.press(10.0 + c.press_after, log.sink()));
    const auto clicks = log.named("trap_click");
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0]["good"], c.good) << c.marker_top << " " << clicks[0]["marker"].get<double>();
    EXPECT_EQ(clicks[0]["zone"], (Json{400, 459}));
  }
}

TEST(TrapRules, ThreeGoodPressesSetTheTrapAndTwelveSecondsFailIt) {
  TrapRules trap({{5.0, 20.0}, 3, 12.0}, 0.0, 9);
  Log log;
  trap.advance(6.0, false, log.sink());
  EXPECT_FALSE(trap.up()) << "the strip waits for the ready stage";
  EXPECT_FALSE(trap.press(6.0, log.sink()));
  trap.advance(7.0, true, log.sink());
  ASSERT_TRUE(trap.up());
  // Press whenever the shown marker lies in the zone, as a player does.
  double t = 7.0;
  while (trap.up() && t < 18.0) {
    t += 0.005;
    trap.advance(t, true, log.sink());
    const scene::TrapStrip s = trap.strip(t);
    const double m = scene::trap_marker_centre(s);
    if (m >= s.zone_top + 2 && m <= s.zone_bottom - 2) trap.press(t, log.sink());
  }
  ASSERT_FALSE(trap.up());
  ASSERT_EQ(log.named("trap_end").size(), 1u);
  EXPECT_EQ(log.named("trap_end")[0], (Json{{"set", true}, {"good", 3}, {"presses", 3}}));

  trap.advance(21.0, true, log.sink());
  ASSERT_TRUE(trap.up());
  trap.press(21.0, log.sink());
  trap.advance(32.99, true, log.sink());
  EXPECT_TRUE(trap.up());
  trap.advance(33.0, true, log.sink());
  EXPECT_FALSE(trap.up());
  const Json end = log.named("trap_end").back();
  EXPECT_EQ(end["set"], false);
  EXPECT_EQ(end["presses"], 1);
  const Json start = log.named("trap_start").back();
  const int rows = start["zone"][1].get<int>() - start["zone"][0].get<int>() + 1;
  EXPECT_GE(rows, 40);
  EXPECT_LE(rows, 120);
}

// --- Rod ------------------------------------------------------------------------------------

TEST(RodRules, CastsUseTheBaitAForcedLossTakesTheHookAndTheLineSnapsAtItsLoss) {
  enum Act { cast, natural_loss, forced_loss };
  struct Case {
    const char* what;
    RodSettings settings;
    std::vector<Act> acts;
    std::vector<std::string> missing;
  };
  const std::vector<Case> cases{
      {"two baits, one cast", {true, 2, 0}, {cast}, {}},
      {"two baits, two casts", {true, 2, 0}, {cast, cast}, {"bait"}},
      {"no bait at all", {true, 0, 0}, {}, {"bait"}},
      {"a natural loss keeps the hook", {true, 5, 0}, {cast, natural_loss}, {}},
      {"a forced loss takes the hook", {true, 5, 0}, {cast, forced_loss}, {"hook"}},
      {"the line snaps at the second loss", {true, 5, 2}, {natural_loss, cast, forced_loss}, {"line", "hook"}},
      {"only at that loss", {true, 5, 2}, {natural_loss}, {}},
  };
  for (const Case& c : cases) {
    RodRules rod(c.settings);
    Log log;
    for (Act a : c.acts) {
      if (a == cast) rod.cast(log.sink());
      if (a != cast) rod.fish_lost(a == forced_loss, log.sink());
    }
    EXPECT_EQ(rod.missing(), c.missing) << c.what;
    EXPECT_EQ(log.named("part_lost").size(), c.settings.bait > 0 ? c.missing.size() : 0u) << c.what;
    EXPECT_EQ(rod.refuse_cast(log.sink()), !c.missing.empty()) << c.what;
    if (!c.missing.empty())
      EXPECT_EQ(log.named("cast_refused").back(), (Json{{"reason", "rod_missing"}, {"missing", c.missing}})) << c.what;
  }
}

// --- Bag -----------------------------------------------------------------------------------

cv::Point2d pocket_cell(int column, int row) {
  return cv::Point2d(scene::inventory_cell_centre(scene::kPocketsGrid, column, row));
}
cv::Point2d backpack_cell(int column, int row) {
  return cv::Point2d(scene::inventory_cell_centre(scene::kBackpackGrid, column, row));
}

TEST(BagRules, CtrlClickMovesToTheFirstFreeCellAndADragToItsTarget) {
  struct Step {
    cv::Point2d press;
    cv::Point2d release;
    bool ctrl;
    Json move;  // the "bag_move" expected, or null for none
  };
  // The backpack's last 3 cells are free: (7, 5), (8, 5) and (9, 5).
  const std::vector<Step> steps{
      {pocket_cell(0, 0), pocket_cell(0, 0), false, nullptr},  // a plain click moves nothing
      {pocket_cell(0, 0), pocket_cell(0, 0), true, {{"from", {0, 0}}, {"to", {7, 5}}, {"how", "ctrl_click"}}},
      {pocket_cell(0, 0), pocket_cell(0, 0), true, nullptr},                          // that pocket cell is empty now
      {pocket_cell(1, 0), backpack_cell(0, 0), false, nullptr},                       // dropped on a full cell
      {pocket_cell(1, 0), backpack_cell(9, 5) + cv::Point2d(30, 0), false, nullptr},  // beside the grid
      {pocket_cell(1, 0), backpack_cell(9, 5), false, {{"from", {1, 0}}, {"to", {9, 5}}, {"how", "drag"}}},
      {backpack_cell(9, 5), pocket_cell(3, 0), false, nullptr},  // only pocket fish move
  };
  BagRules bag({true, 0, 3});
  ASSERT_TRUE(bag.keep(2, 0.5));
  ASSERT_TRUE(bag.keep(0, 1.2));
  Log log;
  bag.left_button(true, pocket_cell(0, 0), true, log.sink());
  EXPECT_TRUE(log.events.empty()) << "the screen is closed";
  bag.toggle_screen(log.sink());
  for (const Step& s : steps) {
    const std::size_t before = log.named("bag_move").size();
    bag.left_button(true, s.press, s.ctrl, log.sink());
    bag.left_button(false, s.release, s.ctrl, log.sink());
    const auto moves = log.named("bag_move");
    if (s.move.is_null()) {
      EXPECT_EQ(moves.size(), before);
    } else {
      ASSERT_EQ(moves.size(), before + 1);
      EXPECT_EQ(moves.back(), s.move);
    }
  }
  EXPECT_EQ(bag.pocket_fish(), 0);
  const scene::Inventory screen = bag.screen();
  EXPECT_EQ(screen.pockets_readout, "0.0/40");
  EXPECT_EQ(screen.backpack_readout, "24.5/25");  // 57 other items of 0.4 kg and the two fish
}

TEST(BagRules, TheFullBandComesAtItsCountAndTheWheelScrollsThePockets) {
  BagRules bag({true, 3, 6});
  Log log;
  const std::vector<bool> full_after{false, false, true, true};
  for (bool full : full_after) {
    ASSERT_TRUE(bag.keep(1, 0.1));
    EXPECT_EQ(bag.full(), full);
  }
  EXPECT_FALSE(BagRules({true, 0, 6}).full()) << "0: never full";

  bag.toggle_screen(log.sink());
  bag.wheel(1, backpack_cell(0, 0), log.sink());  // not over the pockets
  bag.wheel(-1, pocket_cell(0, 0), log.sink());   // already at the top
  EXPECT_TRUE(log.named("bag_scroll").empty());
  bag.wheel(100, pocket_cell(5, 5), log.sink());
  ASSERT_EQ(log.named("bag_scroll").size(), 1u);
  EXPECT_EQ(log.named("bag_scroll")[0]["row"], BagRules::kPocketRows - scene::kPocketsGrid.rows);
  EXPECT_EQ(bag.screen().items.size(), 60u - 6u) << "the fish in row 0 scrolled away";
}

}  // namespace
}  // namespace simgame
