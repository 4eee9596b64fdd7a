// The worker's reports matched to the game's log on hand-made runs: each report the game's log
// does not explain is given back, so a worker that reports what the game did not do fails the
// chores run.
#include "report_matching.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace e2e {
namespace {

TEST(ReportMatching, SlotEmptyNeedsAPressOnThatEmptySlotSinceItsLastReport) {
  struct Case {
    std::string name;
    std::vector<SlotMoment> empty_presses;
    std::vector<SlotMoment> reports;
    std::vector<double> unexplained;
  };
  const std::vector<Case> cases{
      {"press before the report", {{40.0, 1}, {95.0, 1}}, {{150.0, 1}}, {}},
      {"a report without a press", {}, {{150.0, 1}}, {150.0}},
      {"a press on the other slot", {{40.0, 2}}, {{150.0, 1}}, {150.0}},
      {"the press only after the report", {{151.0, 1}}, {{150.0, 1}}, {150.0}},
      {"press and report at one moment", {{150.0, 1}}, {{150.0, 1}}, {}},
      {"one press for two reports", {{40.0, 1}}, {{150.0, 1}, {500.0, 1}}, {500.0}},
      {"a fresh press for each report", {{40.0, 1}, {400.0, 1}}, {{150.0, 1}, {500.0, 1}}, {}},
      {"each slot keeps its own presses", {{40.0, 1}, {60.0, 2}}, {{150.0, 1}, {170.0, 2}, {180.0, 1}}, {180.0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(slot_empty_unexplained(SlotLog{c.empty_presses, c.empty_presses, {}}, c.reports), c.unexplained)
        << c.name;
  }
}

// A slot whose item helps only for a while: two presses that found an item, then the need low
// again before the worker looks, which is what the worker reads an empty slot from.
TEST(ReportMatching, SlotEmptyAfterTwoPressesAndTheNeedLowAgain) {
  struct Case {
    std::string name;
    std::vector<SlotMoment> presses;
    std::vector<SlotMoment> lows;
    std::vector<double> unexplained;
  };
  const std::vector<Case> cases{
      {"two presses, then low", {{35.0, 2}, {90.0, 2}}, {{30.0, 2}, {65.0, 2}, {120.0, 2}}, {}},
      {"one press, then low", {{90.0, 2}}, {{120.0, 2}}, {142.0}},
      {"two presses, not low since", {{35.0, 2}, {90.0, 2}}, {{30.0, 2}, {65.0, 2}}, {142.0}},
      {"low only after the report", {{35.0, 2}, {90.0, 2}}, {{143.0, 2}}, {142.0}},
      {"the other need low", {{35.0, 2}, {90.0, 2}}, {{120.0, 1}}, {142.0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(slot_empty_unexplained(SlotLog{{}, c.presses, c.lows}, {{142.0, 2}}), c.unexplained) << c.name;
  }
}

TEST(ReportMatching, FishLossAnswersTheLastLossMessageWithinTheWatch) {
  struct Case {
    std::string name;
    std::vector<double> messages;
    std::vector<double> alerts;
    std::vector<double> unexplained;
  };
  const std::vector<Case> cases{
      {"alert inside the window", {100.0}, {103.0}, {}},
      {"alert at the window's end", {100.0}, {120.0}, {}},
      {"alert after the window", {100.0}, {120.5}, {120.5}},
      {"alert before any message", {100.0}, {50.0, 101.0}, {50.0}},
      {"no message at all", {}, {50.0}, {50.0}},
      {"more alerts than messages", {100.0}, {101.0, 102.0}, {102.0}},
      {"one alert per message", {100.0, 160.0}, {101.0, 161.0}, {}},
      // The second alert could only answer the earlier message, which a later one replaced.
      {"only an earlier message left", {100.0, 110.0}, {112.0, 114.0}, {114.0}},
      {"the last message too old", {100.0, 110.0}, {105.0, 135.0}, {135.0}},
      {"a missed message takes no later alert", {100.0, 140.0}, {141.0}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(loss_alerts_unexplained(c.messages, c.alerts), c.unexplained) << c.name;
}

}  // namespace
}  // namespace e2e
