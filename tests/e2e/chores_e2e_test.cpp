// The worker with every chore switched on, as the window configures it, against the simulated game
// with every chore scheduled early: the game's log says what happened, the worker's events must
// agree, and the test ends the run as the window does on "bag_full" and "scene_change".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "chore_figures.h"
#include "fishing_world.h"
#include "run_checks.h"
#include "run_figures.h"
#include "window_configuration.h"

namespace e2e {
namespace {

constexpr double kChoresSeconds = 420.0;  // bound for one run of every chore on a loaded machine
constexpr double kFailureSeconds = 240.0;
constexpr double kExitSeconds = 30.0;
constexpr int kPocketFish = 4;

// Every chore early: food runs low at 20 s and again at 40 s with its one item used up, water at
// 30 s; offers at 6 s and 30 s; the trap at 12 s; every third hooked fish escapes with a loss
// message and takes the hook, and the first fish that gets away snaps the line; every fourth cast
// uses the last bait; the pockets hold four fish and show the full band from six. The stock lists
// other items before the wanted hooks and baits, with enough of them for every repair of a run.
std::vector<std::string> all_chores() {
  return {"--needs",
          "--food-rate",
          "3",
          "--water-rate",
          "2",
          "--need-low",
          "40",
          "--food",
          "1",
          "--water",
          "3",
          "--offers-at",
          "6,30",
          "--traps-at",
          "12",
          "--lose-every",
          "3",
          "--catch-titles",
          "--bag",
          "--pocket-fish",
          std::to_string(kPocketFish),
          "--bag-full-at",
          "6",
          "--backpack-free",
          "6",
          "--rod",
          "--bait",
          "4",
          "--line-snaps-at",
          "1",
          "--stock",
          "hook=Гачок №6|Гачок №12|Гачок №12|Гачок №12|Гачок №12|Гачок №12",
          "--stock",
          "bait=Хліб|Кукурудза|Червоні черв’яки|Кукурудза|Кукурудза|Кукурудза"};
}

int count_if(const std::vector<core::Json>& events, const std::function<bool(const core::Json&)>& test) {
  return static_cast<int>(std::count_if(events.begin(), events.end(), test));
}

bool fitted(const GameLog& game, const std::string& part) {
  return count_if(game.named("equip"), [&](const core::Json& e) { return e.value("part", "") == part; }) > 0;
}

// The worker's "equipment" steps, one list per visit to the menu: a visit starts when the worker
// opens the menu or finds it open.
std::vector<std::vector<std::string>> equipment_visits(const FishingWorld& world) {
  std::vector<std::vector<std::string>> visits;
  for (const core::Json& e : events_named(world, "equipment")) {
    const std::string step = e.value("event_name", "");
    if (visits.empty() || step == "open_menu" || step == "menu_found") visits.emplace_back();
    visits.back().push_back(step);
  }
  return visits;
}

// Whether every part the game took has been fitted again and the worker has closed the menu.
bool rod_whole(const FishingWorld& world) {
  const GameLog& game = world.game();
  if (game.named("part_lost").size() != game.named("equip").size()) return false;
  const std::vector<std::vector<std::string>> visits = equipment_visits(world);
  return visits.empty() || visits.back().back() == "complete";
}

// Whether the game's log shows every chore of the run at least once, and the worker has finished
// what it was doing about them.
bool every_chore_happened(const FishingWorld& world) {
  const GameLog& game = world.game();
  const auto worker = [&](const std::string& name) { return events_named(world, name); };
  const bool need_restored =
      count_if(game.named("slot_used"), [](const core::Json& e) { return e.value("had_item", false); }) > 0;
  const bool food_missing =
      count_if(worker("needs_missing"), [](const core::Json& e) { return e.value("need", "") == "food"; }) > 0;
  const bool offers = game.named("offer").size() >= 2;
  const bool trap = count_if(game.named("trap_end"), [](const core::Json& e) { return e.value("set", false); }) > 0;
  const bool bag = !game.named("bag_move").empty() && count_if(worker("bag"), [](const core::Json& e) {
                                                        return e.value("event_name", "") == "rod_back";
                                                      }) > 0;
  const bool loss = !game.named("loss_message").empty() && !worker("fish_loss").empty();
  const bool titles = !game.named("catch").empty() && !worker("result").empty();
  const bool rod = fitted(game, "bait") && fitted(game, "hook") && fitted(game, "line") && rod_whole(world);
  return need_restored && food_missing && offers && trap && bag && loss && titles && rod;
}

// On a failure: the chores as the game logged them and the worker's events about them, in order.
void print_chore_trace(const FishingWorld& world) {
  static const std::vector<std::string> kQuiet = {
      "state", "phase",     "attempt", "outcome", "key_release", "button_release", "motion",        "frame",
      "perf",  "line_lock", "cast",    "hook",    "reel_end",    "cycle_end",      "pointer_motion"};
  const auto quiet = [](const core::Json& e) {
    return std::find(kQuiet.begin(), kQuiet.end(), e.value("event", "")) != kQuiet.end();
  };
  for (const core::Json& e : world.game().events())
    if (!quiet(e)) std::printf("game   %s\n", e.dump().c_str());
  for (std::size_t i = 0; i < world.worker_events().size(); ++i)
    if (!quiet(world.worker_events()[i]))
      std::printf("worker %.3f %s\n", world.worker_event_times()[i], world.worker_events()[i].dump().c_str());
}

struct ChoreRun {
  int width;
  int height;
  std::uint64_t seed;
};

void PrintTo(const ChoreRun& run, std::ostream* out) { *out << run.width << "x" << run.height << " seed " << run.seed; }

std::string size_name(const ::testing::TestParamInfo<ChoreRun>& info) {
  return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

class EveryChore : public ::testing::TestWithParam<ChoreRun> {};

TEST_P(EveryChore, HappensInTheGameAndTheWorkerSaysSo) {
  QF_REQUIRE_XVFB();
  const ChoreRun run = GetParam();
  FishingWorld world(
      WorldOptions{.width = run.width, .height = run.height, .seed = run.seed, .game_arguments = all_chores()});
  const core::Json config = chores_configuration(world.options().line_lock_meters);
  world.start_worker(config);
  const auto window_would_stop = [&] {
    return world.saw_worker_event("bag_full") || world.saw_worker_event("scene_change") ||
           world.worker_exit().has_value();
  };
  const bool done = world.run_until([&] { return every_chore_happened(world) || window_would_stop(); }, kChoresSeconds);
  world.stop_worker();
  ASSERT_TRUE(world.run_until([&] { return world.worker_exit().has_value(); }, kExitSeconds));
  world.game().poll();

  const ChoreFigures chores = chore_figures(world, config["rod_profile"], kPocketFish);
  const RunFigures engine = run_figures(world.game(), world.data_folder());
  std::printf("[ CHORES   ] %dx%d %s\n", run.width, run.height, chores.text().c_str());
  std::printf("[ FIGURES  ] %dx%d chores on: %s\n", run.width, run.height, engine.text().c_str());
  RecordProperty("chores", chores.text());
  RecordProperty("figures", engine.text());
  std::vector<std::string> names = world.worker_event_names();
  std::string sequence;
  for (const std::string& name : names) sequence += name + " ";
  EXPECT_TRUE(done) << "not every chore happened in time: " << chores.text() << "\nworker events: " << sequence;

  for (const char* name : {"scene_change", "notification_error", "equipment_error", "error", "bag_full"})
    EXPECT_FALSE(world.saw_worker_event(name)) << name;
  EXPECT_TRUE(world.other_gui_events().empty());
  EXPECT_EQ(*world.worker_exit(), (core::Json{{"code", 0}, {"requested", true}}))
      << "exit " << world.exit_after_stopped().value_or(-1.0) << " s after \"stopped\"";
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.back(), "stopped");
  EXPECT_EQ(left_held(world.game()), std::vector<std::string>{}) << "every key and button is let go";

  // Needs: every low spell met a press; the empty food slot was reported, each report after the
  // game's press on that empty slot, or after two presses with the need low again since.
  EXPECT_GE(chores.needs_restored, 1);
  EXPECT_GE(chores.slot_empty_reports, 1);
  EXPECT_GE(chores.empty_slot_presses, 1);
  EXPECT_EQ(chores.slot_empty_unexplained, std::vector<double>{}) << "\"slot_empty\" that the game's log does not explain";
  // Offers: each one declined by N, one "offer_declined" each, none accepted or left to expire.
  EXPECT_EQ(chores.offers_declined, chores.offers_shown);
  EXPECT_EQ(chores.offers_other, 0);
  EXPECT_EQ(static_cast<int>(events_named(world, "offer_declined").size()), chores.offers_declined);
  // Trap: set, and one "trap_click" per press the game took, apart from a cast press that met a
  // strip come up too late for the worker to see it.
  EXPECT_GE(chores.traps_set, 1);
  EXPECT_EQ(static_cast<int>(events_named(world, "trap_click").size()),
            chores.trap_presses - chores.trap_presses_by_cast);
  // Bag: the moves the worker reports are the game's.
  int moved = 0;
  for (const core::Json& e : events_named(world, "bag"))
    if (e.value("event_name", "") == "close_inventory") moved += e.value("moved", 0);
  EXPECT_EQ(moved, chores.fish_moved);
  EXPECT_GE(chores.fish_moved, 1);
  // Fish loss: each alert answers the game's last loss message, shown at most the watcher's 20 s
  // before it, and no message gets two.
  EXPECT_GE(chores.loss_alerts, 1);
  EXPECT_EQ(chores.loss_alerts_unexplained, std::vector<double>{}) << "\"fish_loss\" without its loss message";
  // Rod: the bait that ran out, the hook a forced loss took and the line that snapped are fitted
  // again with the profile's items, and every visit to the menu ends in "complete".
  for (const char* part : {"bait", "hook", "line"}) EXPECT_TRUE(fitted(world.game(), part)) << part;
  EXPECT_EQ(chores.parts_fitted, chores.parts_lost);
  EXPECT_EQ(chores.wanted_fitted, chores.parts_fitted) << "each part fitted with the profile's item";
  const std::vector<std::vector<std::string>> visits = equipment_visits(world);
  EXPECT_GE(visits.size(), 2u);
  for (const std::vector<std::string>& visit : visits) EXPECT_EQ(visit.back(), "complete");
  // Titles: each result names the game's species and weight.
  EXPECT_EQ(chores.species_right, chores.titles_shown);
  EXPECT_EQ(chores.titles_right, chores.titles_shown);
  if (HasFailure()) print_chore_trace(world);
}

INSTANTIATE_TEST_SUITE_P(ClientSizes, EveryChore, ::testing::Values(ChoreRun{1920, 1080, 23}, ChoreRun{1280, 720, 22}),
                         size_name);

// Repairs the rod with every chore on: the game takes the given parts, and the worker fits each one
// again with the profile's item and casts on.
void repairs_the_rod(const ChoreRun& run, const std::vector<std::string>& game_arguments,
                     const std::vector<std::string>& parts) {
  FishingWorld world(
      WorldOptions{.width = run.width, .height = run.height, .seed = run.seed, .game_arguments = game_arguments});
  const core::Json config = chores_configuration(world.options().line_lock_meters);
  world.start_worker(config);
  const auto repaired_and_cast = [&] {
    const GameLog& game = world.game();
    for (const std::string& part : parts)
      if (!fitted(game, part)) return world.worker_exit().has_value();
    const std::vector<core::Json> casts = game.named("cast");
    const std::vector<core::Json> fits = game.named("equip");
    return casts.back().value("time", 0.0) > fits.back().value("time", 0.0) || world.worker_exit().has_value();
  };
  const bool done = world.run_until(repaired_and_cast, kChoresSeconds);
  world.stop_worker();
  ASSERT_TRUE(world.run_until([&] { return world.worker_exit().has_value(); }, kExitSeconds));
  world.game().poll();

  const ChoreFigures chores = chore_figures(world, config["rod_profile"], 0);
  std::printf("[ CHORES   ] %dx%d rod: %s\n", run.width, run.height, chores.text().c_str());
  ::testing::Test::RecordProperty("rod", chores.text());
  EXPECT_TRUE(done) << "the rod was not repaired in time";
  EXPECT_FALSE(world.saw_worker_event("equipment_error"));
  EXPECT_EQ(*world.worker_exit(), (core::Json{{"code", 0}, {"requested", true}}))
      << "exit " << world.exit_after_stopped().value_or(-1.0) << " s after \"stopped\"";
  EXPECT_EQ(chores.parts_fitted, chores.parts_lost);
  EXPECT_EQ(chores.wanted_fitted, chores.parts_fitted) << "each part fitted with the profile's item";
  const std::vector<core::Json> equipment = events_named(world, "equipment");
  ASSERT_FALSE(equipment.empty());
  EXPECT_EQ(equipment.back().value("event_name", ""), "complete");
  EXPECT_EQ(left_held(world.game()), std::vector<std::string>{});
  if (::testing::Test::HasFailure()) print_chore_trace(world);
}

class RodRepair : public ::testing::TestWithParam<ChoreRun> {};

// The bait runs out after two casts; the stock lists bread before the wanted corn, which the
// worker knows by its picture.
TEST_P(RodRepair, TheBaitByItsPicture) {
  QF_REQUIRE_XVFB();
  repairs_the_rod(GetParam(), {"--rod", "--bait", "2"}, {"bait"});
}

// The second hooked fish escapes, takes the hook and snaps the line; the worker finds both parts
// through the menu's message and their items by the names their tooltips show.
TEST_P(RodRepair, TheHookAndTheLineByTheirNames) {
  QF_REQUIRE_XVFB();
  repairs_the_rod(GetParam(), {"--rod", "--lose-every", "2", "--line-snaps-at", "1"}, {"hook", "line"});
}

INSTANTIATE_TEST_SUITE_P(ClientSizes, RodRepair, ::testing::Values(ChoreRun{1920, 1080, 41}, ChoreRun{1280, 720, 42}),
                         size_name);

// A failure that ends a run with every chore on: the game's options that cause it, the worker
// events that must come in this order, and whether the worker ends the run itself.
struct Failure {
  const char* name;
  std::vector<std::string> game_arguments;
  std::vector<core::Json> expected;  // each one's fields must appear in an event, in this order
  bool worker_ends_the_run;
};

void PrintTo(const Failure& failure, std::ostream* out) { *out << failure.name; }

// Whether `event` carries every field of `wanted`.
bool has_fields(const core::Json& event, const core::Json& wanted) {
  for (const auto& [key, value] : wanted.items())
    if (!event.contains(key) || event[key] != value) return false;
  return true;
}

// How many of `expected` the worker events show so far, in order.
std::size_t seen_in_order(const FishingWorld& world, const std::vector<core::Json>& expected) {
  std::size_t next = 0;
  for (const core::Json& e : world.worker_events())
    if (next < expected.size() && has_fields(e, expected[next])) ++next;
  return next;
}

class ChoreFailure : public ::testing::TestWithParam<Failure> {};

TEST_P(ChoreFailure, EndsTheRunCleanly) {
  QF_REQUIRE_XVFB();
  const Failure failure = GetParam();
  FishingWorld world(WorldOptions{.width = 1280, .height = 720, .seed = 31, .game_arguments = failure.game_arguments});
  world.start_worker(chores_configuration(world.options().line_lock_meters));
  // The window stops the run when "bag_full" or "scene_change" reaches it; the test does the same.
  std::optional<double> stop_seen;
  const auto window_step = [&] {
    for (std::size_t i = 0; !stop_seen && i < world.worker_events().size(); ++i) {
      const std::string name = world.worker_events()[i].value("event", "");
      if (name == "bag_full" || name == "scene_change") {
        stop_seen = world.worker_event_times()[i];
        world.stop_worker();
      }
    }
    return world.worker_exit().has_value();
  };
  ASSERT_TRUE(world.run_until(window_step, kFailureSeconds)) << "the run did not end";
  world.run_until([] { return false; }, 1.5);  // the game logs what came after the stop
  world.game().poll();

  std::string sequence;
  for (const std::string& name : world.worker_event_names()) sequence += name + " ";
  EXPECT_EQ(seen_in_order(world, failure.expected), failure.expected.size()) << sequence;
  const std::vector<std::string> names = world.worker_event_names();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.back(), "stopped");
  EXPECT_EQ(*world.worker_exit(), (core::Json{{"code", 0}, {"requested", !failure.worker_ends_the_run}}));
  EXPECT_TRUE(world.other_gui_events().empty());
  EXPECT_EQ(left_held(world.game()), std::vector<std::string>{}) << "every key and button is let go";
  EXPECT_EQ(stop_seen.has_value(), !failure.worker_ends_the_run);
  if (stop_seen) {
    for (const core::Json& e : world.game().events()) {
      const std::string name = e.value("event", "");
      if (name != "key_press" && name != "button_press") continue;
      EXPECT_LE(e.value("time", 0.0), *stop_seen + 1.0) << "a press after the stop: " << e.dump();
    }
  }
  if (HasFailure()) print_chore_trace(world);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, ChoreFailure,
    ::testing::Values(Failure{"NoBaitInStock",
                              {"--rod", "--bait", "2", "--stock", "bait="},
                              {core::Json{{"event", "equipment_error"}, {"reason", "no_stock"}, {"part", "bait"}},
                               core::Json{{"event", "stopped"}}},
                              true},
                      Failure{"FullBackpack",
                              {"--bag", "--pocket-fish", "4", "--bag-full-at", "5", "--backpack-free", "0"},
                              {core::Json{{"event", "bag"}, {"event_name", "backpack_try_once"}},
                               core::Json{{"event", "bag"}, {"event_name", "backpack_full"}},
                               core::Json{{"event", "bag_full"}, {"reason", "backpack_full"}}},
                              false},
                      Failure{
                          "SceneChange", {"--scene-change-at", "12"}, {core::Json{{"event", "scene_change"}}}, false}),
    [](const ::testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
