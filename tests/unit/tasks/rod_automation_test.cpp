// The rod automation in the menu world: a whole repair, the menu the player opened, every failure,
// refused input, the slot search, baits, rereads, scrolling, alerts and the blocked automation.
#include "tasks/rod_automation.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/json.h"
#include "core/pyjson.h"
#include "core/pynum.h"
#include "scene/scene.h"
#include "support/fake_text_recognizer.h"
#include "tasks/chore_rig.h"
#include "tasks/equipment_reasons.h"
#include "tasks/rod_menu_world.h"

namespace {

using namespace rod_world;
using tasks::Part;
using tasks::RodAutomation;
using tasks::RodState;

TEST(RodAutomationScenario, RepairsAMissingHookFromTheWarningAndClosesTheMenu) {
  MenuRun run;
  run.world.warning = true;
  run.world.missing[3] = true;
  run.world.stock[3] = {{"Гачок №6\nДрібний гачок", ""}, {"Гачок №12\nСередній гачок", ""}};

  EXPECT_TRUE(run.step() == false);
  EXPECT_EQ(run.rod.progress().broken_seen, 1);
  EXPECT_EQ(run.key_downs(kScanG), 0);  // one confirmed poll is not enough
  ASSERT_TRUE(run.run_until([&] { return !run.sub_events().empty() && run.rod.progress().state == RodState::idle; }));
  EXPECT_EQ(run.key_downs(kScanG), 1);
  EXPECT_EQ(run.key_downs(kScanEsc), 1);
  EXPECT_FALSE(run.world.menu);
  EXPECT_FALSE(run.world.missing[3]);

  EXPECT_EQ(run.sub_events(), (std::vector<std::string>{"open_menu", "slot_open", "candidate", "candidate", "selected",
                                                        "ready_close", "complete"}));
  const core::Json open = run.named("equipment").at(0);
  EXPECT_EQ(open["state"], "opening");
  EXPECT_EQ(open["reason"], "confirmed_incomplete_rod");
  EXPECT_EQ(open["warning"]["confirmed"], true);
  std::vector<std::string> keys;
  for (const auto& [key, value] : open["warning"].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"confirmed", "legacy_score", "header_score"}));
  const double legacy = open["warning"]["legacy_score"].get<double>();
  EXPECT_EQ(legacy, core::round_places(legacy, 3));

  std::vector<std::string> lines;
  for (const core::Json& e : run.named("equipment"))
    if (e["event_name"] != "open_menu") lines.push_back(core::dumps(e, core::DumpOptions::raw_utf8()));
  const std::vector<std::string> golden = {
      R"({"event": "equipment", "state": "list", "event_name": "slot_open", "part": "hook", "wanted": "Гачок №12", "missing": ["hook"]})",
      R"({"event": "equipment", "state": "read_item", "event_name": "candidate", "part": "hook", "index": 0, "observed": "Гачок №6 Дрібний гачок | Дрібний гачок", "accepted": false})",
      R"({"event": "equipment", "state": "read_item", "event_name": "candidate", "part": "hook", "index": 1, "observed": "Гачок №12 Середній гачок | Середній гачок", "accepted": true})",
      R"({"event": "equipment", "state": "verify", "event_name": "selected", "part": "hook"})",
      R"({"event": "equipment", "state": "closing", "event_name": "ready_close"})",
      R"({"event": "equipment", "state": "idle", "event_name": "complete"})",
  };
  EXPECT_EQ(lines, golden);
  EXPECT_TRUE(run.named("equipment_error").empty());
  EXPECT_FALSE(run.rig.channel.stop().is_set());

  // The log keeps the same sub-events, "event" in place of "event_name", non-ASCII raw.
  std::vector<std::string> logged;
  for (const std::string& m : run.rig.sink->messages())
    if (m.rfind("ROD_LOCAL ", 0) == 0) logged.push_back(m);
  ASSERT_EQ(logged.size(), 7u);
  EXPECT_EQ(
      logged[1],
      R"(ROD_LOCAL {"state": "list", "event": "slot_open", "part": "hook", "wanted": "Гачок №12", "missing": ["hook"]})");
}

TEST(RodAutomationScenario, AMenuThePlayerOpenedIsInspectedInTheSameCallWithoutG) {
  MenuRun run;
  run.world.menu = true;
  run.world.missing[4] = true;
  run.world.stock[4] = {{"Хліб", scene::pictured_baits()[1]}};
  EXPECT_TRUE(run.step());
  EXPECT_EQ(run.sub_events(), (std::vector<std::string>{"menu_found", "slot_open"}));
  const core::Json found = run.named("equipment").at(0);
  EXPECT_EQ(found["state"], "inspect");
  EXPECT_GT(found["missing_score"].get<double>(), 0.57);
  ASSERT_TRUE(run.run_until_state(RodState::idle));
  EXPECT_EQ(run.key_downs(kScanG), 0);
  // The bait is known by its picture: no description is read.
  EXPECT_EQ(run.world.item_reads, 0);
  EXPECT_EQ(run.named("equipment").at(2)["observed"], "Хліб");
  EXPECT_EQ(run.sub_events().back(), "complete");
}

struct FailureCase {
  const char* reason;
  std::function<void(MenuWorld&)> world;
  std::function<void(core::Json&)> settings;
  const char* part;  // the "part" of the report; nullptr: none chosen yet
};

TEST(RodAutomationScenario, EachFailureBlocksReportsAndStopsTheRun) {
  const Item hook12{"Гачок №12\nСередній гачок", ""};
  const std::vector<FailureCase> cases = {
      {tasks::kReasonMenuNotOpen, [](MenuWorld& w) { w.warning = true, w.g_opens = false; }, {}, nullptr},
      {tasks::kReasonMenuLost,
       [&](MenuWorld& w) {
         w.menu = true, w.missing[3] = true, w.stock[3] = {hook12}, w.slot_click_closes_menu = true;
       },
       {},
       "hook"},
      {tasks::kReasonMenuNotClosed, [](MenuWorld& w) { w.menu = true, w.esc_closes = false; }, {}, nullptr},
      {tasks::kReasonMissingSlotsUnreadable,
       [](MenuWorld& w) { w.menu = true, w.missing[0] = true, w.message = ""; },
       {},
       nullptr},
      // The hook's empty icon is ignored when the hook may not be replaced; the message names it.
      {tasks::kReasonReplacementDisabled, [](MenuWorld& w) { w.menu = true, w.missing[3] = true; },
       [](core::Json& s) {
         s["replace"] = {{"hook", false}};
       },
       "hook"},
      {tasks::kReasonReplacementNotConfirmed,
       [&](MenuWorld& w) { w.menu = true, w.missing[3] = true, w.stock[3] = {hook12}, w.equip_fixes = false; },
       {},
       "hook"},
      {tasks::kReasonNoStock, [](MenuWorld& w) { w.menu = true, w.missing[3] = true; }, {}, "hook"},
      {tasks::kReasonConfiguredItemUnavailable,
       [](MenuWorld& w) {
         w.menu = true, w.missing[3] = true, w.stock[3] = {{"Гачок №6\nДрібний гачок", ""}};
       },
       {},
       "hook"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.reason);
    MenuRun run(profile_json(c.settings));
    c.world(run.world);
    ASSERT_TRUE(run.run_until_state(RodState::blocked));
    const std::vector<core::Json> errors = run.named("equipment_error");
    ASSERT_EQ(errors.size(), 1u);
    const core::Json expected_part = c.part ? core::Json(c.part) : core::Json(nullptr);
    EXPECT_EQ(errors[0], (core::Json{{"event", "equipment_error"}, {"reason", c.reason}, {"part", expected_part}}));
    const core::Json blocked = run.named("equipment").back();
    EXPECT_EQ(blocked, (core::Json{{"event", "equipment"},
                                   {"state", "blocked"},
                                   {"event_name", "blocked"},
                                   {"reason", c.reason},
                                   {"part", expected_part}}));
    EXPECT_EQ(run.rig.channel.stop_reason(), "equipment_unavailable");
    EXPECT_TRUE(run.rig.channel.stop().is_set());
  }
}

TEST(RodAutomationScenario, TheTimeLimitsOfTheFailuresHoldAtTheirEdges) {
  struct Case {
    const char* reason;
    std::function<void(MenuWorld&)> world;
    RodState waiting;
    double limit;
  };
  const std::vector<Case> cases = {
      {tasks::kReasonMenuNotOpen, [](MenuWorld& w) { w.warning = true, w.g_opens = false; }, RodState::opening, 3.0},
      {tasks::kReasonMenuNotClosed, [](MenuWorld& w) { w.menu = true, w.esc_closes = false; }, RodState::closing, 3.0},
      {tasks::kReasonMissingSlotsUnreadable, [](MenuWorld& w) { w.menu = true, w.missing[0] = true, w.message = ""; },
       RodState::inspect, 4.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    MenuRun run;
    c.world(run.world);
    ASSERT_TRUE(run.run_until_state(c.waiting));
    const double entered = run.rod.progress().since;
    // A poll exactly at the limit still waits; the next one past it fails.
    run.now = entered + c.limit;
    run.rod.poll_now();
    run.step();
    EXPECT_EQ(run.rod.progress().state, c.waiting);
    run.now = entered + c.limit + kStep;
    run.rod.poll_now();
    run.step();
    EXPECT_EQ(run.rod.progress().state, RodState::blocked);
    EXPECT_EQ(run.named("equipment_error").at(0)["reason"], c.reason);
  }
}

TEST(RodAutomationScenario, RefusedInputIsRetriedOrCountedAsThePartSays) {
  // A refused G keeps the count of confirmed polls, and the next one presses G.
  {
    MenuRun run;
    run.world.warning = true;
    run.world.missing[3] = true;
    run.step();
    run.rig.channel.gate_open = false;
    run.run_until([&] { return run.rod.progress().broken_seen >= 2; });
    EXPECT_EQ(run.rod.progress().state, RodState::idle);
    EXPECT_EQ(run.key_downs(kScanG), 0);
    run.rig.channel.gate_open = true;
    ASSERT_TRUE(run.run_until_state(RodState::opening));
    EXPECT_GE(run.rod.progress().broken_seen, 3);
  }
  // A refused Esc is tried again at the next poll.
  {
    MenuRun run;
    run.world.menu = true;
    run.rig.channel.gate_open = false;
    run.step();
    EXPECT_EQ(run.rod.progress().state, RodState::inspect);
    run.step();
    run.step();
    run.step();
    EXPECT_EQ(run.rod.progress().state, RodState::inspect);
    run.rig.channel.gate_open = true;
    ASSERT_TRUE(run.run_until_state(RodState::idle));
    EXPECT_EQ(run.key_downs(kScanEsc), 1);
  }
  // Three refused slot clicks in one visit end in "replacement_not_confirmed".
  {
    MenuRun run;
    run.world.menu = true;
    run.world.missing[3] = true;
    run.world.stock[3] = {{"Гачок №12", ""}};
    run.rig.injector.set_cursor_result(false);
    ASSERT_TRUE(run.run_until_state(RodState::blocked));
    EXPECT_EQ(run.rod.progress().attempts.at(Part::hook), 3);
    EXPECT_EQ(run.named("equipment_error").at(0)["reason"], tasks::kReasonReplacementNotConfirmed);
  }
  // A refused hover is tried again at the next poll.
  {
    MenuRun run;
    run.world.menu = true;
    run.world.missing[3] = true;
    run.world.stock[3] = {{"Гачок №12", ""}};
    ASSERT_TRUE(run.run_until_state(RodState::list));
    run.rig.injector.set_cursor_result(false);
    for (int i = 0; i < 12; ++i) run.step();
    EXPECT_EQ(run.rod.progress().state, RodState::hover);
    EXPECT_EQ(run.rod.progress().index, 0u);
    run.rig.injector.set_cursor_result(true);
    ASSERT_TRUE(run.run_until_state(RodState::idle));
    EXPECT_FALSE(run.world.missing[3]);
  }
}

TEST(RodAutomationScenario, ASlotNotFoundIsSoughtThenTheExpectedPositionIsClicked) {
  MenuRun run;
  run.world.menu = true;
  run.world.missing[3] = true;
  run.world.hide_slot = true;
  run.world.message = "Не вистачає: гачок";
  run.step();
  ASSERT_EQ(run.rod.progress().state, RodState::inspect);
  const double entered = run.rod.progress().since;
  std::vector<double> polls;
  while (run.rod.progress().state == RodState::inspect && run.now < entered + 3.0) {
    const double before = run.rod.progress().next;
    run.step();
    if (run.rod.progress().next != before) polls.push_back(run.now - kStep);
  }
  // Retries every 0.15 s without counting the attempt, until 2.0 s have passed.
  ASSERT_GE(polls.size(), 8u);
  for (std::size_t i = 0; i + 1 < polls.size(); ++i) {
    EXPECT_LT(polls[i], entered + 2.0);
    EXPECT_GE(polls[i + 1] - polls[i], 0.15);
    EXPECT_LT(polls[i + 1] - polls[i], 0.15 + kStep);
  }
  EXPECT_GE(polls.back(), entered + 2.0);
  EXPECT_EQ(run.rod.progress().attempts.at(Part::hook), 1);
  const std::vector<std::string> events = run.sub_events();
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events[1], "slot_fallback");
  EXPECT_EQ(events[2], "slot_open");
  EXPECT_EQ(*run.rod.progress().slot, cv::Rect(1578 - 43, 547 - 43, 86, 86));
  EXPECT_EQ(run.rig.injector.events().at(run.rig.injector.events().size() - 2), "cursor 1578,547");
}

TEST(RodAutomationScenario, BaitsAreTakenByPictureOrAnyWithBaitAny) {
  const std::vector<std::string> baits = scene::pictured_baits();  // worms, bread, corn
  struct Case {
    const char* what;
    bool bait_any;
    std::vector<Item> stock;
    std::vector<std::string> observed;  // of each "candidate"
  };
  const std::vector<Case> cases = {
      {"the wanted bait by its picture",
       false,
       {{"Червоні черв'яки", baits[0]}, {"Хліб", baits[1]}},
       {"Червоні черв’яки", "Хліб"}},
      {"any bait by its picture", true, {{"Червоні черв'яки", baits[0]}, {"Хліб", baits[1]}}, {"Червоні черв’яки"}},
      {"any bait by its text",
       true,
       {{"Шматочки креветки\nСвіжі", ""}},
       {"Шматочки креветки | Шматочки креветки Свіжі"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MenuRun run(profile_json([&](core::Json& s) { s["bait_any"] = c.bait_any; }));
    run.world.menu = true;
    run.world.missing[4] = true;
    run.world.stock[4] = c.stock;
    ASSERT_TRUE(run.run_until([&] { return run.rod.progress().state == RodState::idle && !run.world.menu; }));
    std::vector<std::string> observed;
    for (const core::Json& e : run.named("equipment"))
      if (e["event_name"] == "candidate") observed.push_back(e["observed"].get<std::string>());
    EXPECT_EQ(observed, c.observed);
    EXPECT_FALSE(run.world.missing[4]);
  }
}

TEST(RodAutomationScenario, AnEmptyReadIsReadAgainOnceThenTheNextRowIsExamined) {
  MenuRun run;
  run.world.menu = true;
  run.world.missing[3] = true;
  run.world.stock[3] = {{"Без назви", ""}, {"Гачок №12", ""}};
  ASSERT_TRUE(run.run_until_state(RodState::read_item));
  ASSERT_TRUE(run.run_until([&] { return run.rod.progress().reread; }));
  const double first = run.now - kStep;
  EXPECT_EQ(run.rod.progress().next, first + 0.3);
  EXPECT_EQ(run.rod.progress().state, RodState::read_item);
  ASSERT_TRUE(run.run_until_state(RodState::idle));
  const std::vector<core::Json> events = run.named("equipment");
  const core::Json empty = events.at(2);  // after "menu_found" and "slot_open"
  EXPECT_EQ(empty["event_name"], "candidate");
  EXPECT_EQ(empty["observed"], "");
  EXPECT_EQ(empty["accepted"], false);
  EXPECT_EQ(events.at(3)["index"], 1);
  EXPECT_EQ(events.at(3)["accepted"], true);
}

TEST(RodAutomationScenario, ThreeScrollsThenTheAnyItemPassThenGivingUp) {
  MenuRun run(profile_json([](core::Json& s) { s["fallback_any"] = true; }));
  run.world.menu = true;
  run.world.missing[3] = true;
  for (int i = 0; i < 6; ++i) run.world.stock[3].push_back({"Щось інше", ""});
  ASSERT_TRUE(run.run_until_state(RodState::blocked, 60.0));
  std::vector<std::string> steps;
  for (const std::string& e : run.sub_events())
    if (e != "candidate") steps.push_back(e);
  EXPECT_EQ(steps, (std::vector<std::string>{"menu_found", "slot_open", "list_scroll", "list_scroll", "list_scroll",
                                             "fallback_any", "blocked"}));
  EXPECT_EQ(run.world.scroll, 2);  // six rows, four shown: the list moved twice, the third notch did nothing
  EXPECT_EQ(run.named("equipment_error").at(0)["reason"], tasks::kReasonConfiguredItemUnavailable);
  // Four rows are examined before each scroll and once more in the any-item pass.
  const std::vector<std::string> all = run.sub_events();
  EXPECT_EQ(std::count(all.begin(), all.end(), "candidate"), 20);
}

TEST(RodAutomationScenario, TheAnyItemPassTakesAnItemWithANameLine) {
  MenuRun run(profile_json([](core::Json& s) { s["fallback_any"] = true; }));
  run.world.menu = true;
  run.world.missing[3] = true;
  run.world.stock[3] = {{"Гачок №6\nДрібний", ""}};
  ASSERT_TRUE(run.run_until_state(RodState::idle, 60.0));
  EXPECT_FALSE(run.world.missing[3]);
  const std::vector<core::Json> events = run.named("equipment");
  const core::Json taken = events.at(events.size() - 4);
  EXPECT_EQ(taken["event_name"], "candidate");
  EXPECT_EQ(taken["accepted"], true);
}

TEST(RodAutomationAlerts, WithReplacementOffOnlyTheWarningIsReportedEvery30Seconds) {
  MenuRun run(profile_json([](core::Json& s) { s["enabled"] = false; }));
  run.world.warning = true;
  run.world.missing[3] = true;
  // Alerts not wanted either: nothing is even looked at.
  EXPECT_FALSE(run.step());
  EXPECT_EQ(run.rig.screen.grabs(), 0);
  run.rig.channel.alerts = true;
  const double first = run.now;
  for (int i = 0; i < 10; ++i) EXPECT_FALSE(run.step());
  EXPECT_EQ(run.named("gear_missing").size(), 1u);
  EXPECT_EQ(run.named("gear_missing")[0], (core::Json{{"event", "gear_missing"}, {"reason", "rod_not_assembled"}}));
  EXPECT_EQ(run.rod.progress().notice_at, first);
  struct Poll {
    double after;
    std::size_t notices;
  };
  for (const Poll& p : {Poll{30.0, 1}, Poll{30.0 + kStep, 2}}) {
    run.now = first + p.after;
    run.rod.poll_now();
    EXPECT_FALSE(run.step());
    EXPECT_EQ(run.named("gear_missing").size(), p.notices);
  }
  EXPECT_EQ(run.key_downs(kScanG), 0);
  EXPECT_TRUE(run.sub_events().empty());
}

TEST(RodAutomationAlerts, AfterARepairNoWarningIsExaminedFor4SecondsWhileAnOpenMenuIsStillSeen) {
  MenuRun run;
  run.rig.channel.alerts = true;
  run.world.menu = true;
  run.step();
  ASSERT_TRUE(run.run_until_state(RodState::idle));
  const double done = run.rod.progress().repair_suppress_until;
  EXPECT_EQ(done, run.now - kStep + 4.0);
  run.world.warning = true;
  run.run_until([&] { return run.now >= done - 0.1; });
  EXPECT_TRUE(run.named("gear_missing").empty());
  EXPECT_EQ(run.rod.progress().broken_seen, 0);
  run.world.menu = true;
  run.rod.poll_now();
  run.step();
  const std::vector<std::string> events = run.sub_events();
  EXPECT_EQ(std::vector<std::string>(events.end() - 2, events.end()),
            (std::vector<std::string>{"menu_found", "ready_close"}));
  EXPECT_TRUE(run.named("gear_missing").empty());
}

TEST(RodAutomationAlerts, BusyPhasesStartTheCountAgain) {
  MenuRun run;
  run.world.warning = true;
  run.world.missing[3] = true;
  run.step();
  EXPECT_EQ(run.rod.progress().broken_seen, 1);
  EXPECT_FALSE(run.step("reel"));
  EXPECT_EQ(run.rod.progress().broken_seen, 0);
  run.rod.poll_now();
  run.step();
  EXPECT_EQ(run.rod.progress().broken_seen, 1);
  EXPECT_EQ(run.key_downs(kScanG), 0);
}

TEST(RodAutomationBlocked, ReportsTheLostMenuOnceMoreThenStaysQuiet) {
  MenuRun run;
  run.world.menu = true;
  run.world.missing[3] = true;
  run.world.stock[3] = {};
  ASSERT_TRUE(run.run_until_state(RodState::blocked));
  EXPECT_EQ(run.named("equipment_error").size(), 1u);
  run.world.menu = false;
  const double since = run.rod.progress().since;
  run.run_until([&] { return run.now > since + 8.0; });
  const std::vector<core::Json> errors = run.named("equipment_error");
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[1]["reason"], tasks::kReasonMenuLost);
  const int grabs = run.rig.screen.grabs();
  for (int i = 0; i < 20; ++i) EXPECT_TRUE(run.step());
  EXPECT_EQ(run.rig.screen.grabs(), grabs);
  EXPECT_EQ(run.named("equipment_error").size(), 2u);
}

TEST(RodAutomationUnits, WithoutABridgeAFailureOnlyLogs) {
  tasks_test::ChoreRig rig;
  RodAutomation rod(profile_json(), nullptr, rig.log, [] {
    return std::make_unique<test_support::FakeTextRecognizer>(std::vector<platform::TextLine>{});
  });
  rod.fail(tasks::kReasonVisionError);
  EXPECT_EQ(rod.progress().state, RodState::blocked);
  EXPECT_EQ(rig.sink->messages().back(),
            R"(ROD_LOCAL {"state": "blocked", "event": "blocked", "reason": "vision_error", "part": null})");
}

TEST(RodAutomationUnits, HoverPlacesTheCursorInTheBoxOnlyWhenInputMayAct) {
  tasks_test::ChoreRig rig;
  RodAutomation rod(profile_json(), &rig.channel, rig.log, [] {
    return std::make_unique<test_support::FakeTextRecognizer>(std::vector<platform::TextLine>{});
  });
  const platform::Box box{100, 50, 1280, 720};
  EXPECT_TRUE(rod.hover(rig.input, {960.75, 540.75}, box));
  // 100 + round(640.5) (ties to even) and 50 + round(360.5).
  EXPECT_EQ(rig.injector.events().back(), "cursor 740,410");
  rig.desktop.set_foreground(tasks_test::kOther);
  EXPECT_FALSE(rod.hover(rig.input, {10, 10}, box));
  rig.desktop.set_foreground(tasks_test::kGame);
  rig.channel.gate_open = false;
  EXPECT_FALSE(rod.hover(rig.input, {10, 10}, box));
  rig.channel.gate_open = true;
  rig.injector.set_cursor_result(false);
  EXPECT_FALSE(rod.hover(rig.input, {10, 10}, box));
  EXPECT_EQ(rig.injector.events().back(), "cursor 740,410");
}

TEST(RodAutomationUnits, ScoresAtTheirThresholdsCountAsNotShown) {
  EXPECT_FALSE(tasks::warning_possible(0.62));
  EXPECT_TRUE(tasks::warning_possible(0.6201));
  EXPECT_FALSE(tasks::menu_shown(0.57, 0.57));
  EXPECT_TRUE(tasks::menu_shown(0.5701, 0.0));
  EXPECT_TRUE(tasks::menu_shown(0.0, 0.5701));
  EXPECT_FALSE(tasks::rod_ready(0.67, 0.0));
  EXPECT_TRUE(tasks::rod_ready(0.6701, 0.5699));
  EXPECT_FALSE(tasks::rod_ready(0.9, 0.57));
}

TEST(RodAutomationUnits, NamesAreCollectedFromEveryMatchingLine) {
  struct Case {
    Part part;
    std::vector<std::string> lines;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {Part::reel, {"Котушка «Голяк»", "легка", "швидка", "ціна"}, {"Котушка «Голяк» легка швидка"}},
      {Part::reel, {"опис", "Котушка «Голяк»", "легка"}, {"Котушка «Голяк» легка"}},
      {Part::hook, {"Гачок №12", "Міцний гачок", "x"}, {"Гачок №12 Міцний гачок", "Міцний гачок x"}},
      {Part::line, {"Волосінь «Шнурок»"}, {"Волосінь «Шнурок»"}},
      {Part::sinker, {"нічого"}, {}},
      {Part::bait, {"Свіжий", "Хліб"}, {"Свіжий Хліб", "Хліб", "Хліб "}},
      {Part::bait, {"Мій улов"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.front());
    EXPECT_EQ(tasks::collect_names(c.part, c.lines, "Кукурудза"), c.names);
  }
  // The profile's bait counts beside the catalogue's.
  EXPECT_EQ(tasks::collect_names(Part::bait, {"Тісто"}, "Тісто"), (std::vector<std::string>{"Тісто", "Тісто "}));
}

}  // namespace
