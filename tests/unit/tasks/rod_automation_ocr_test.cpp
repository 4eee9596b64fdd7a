// The rod automation reading painted descriptions and the missing-parts message with the
// platform's real text recognition: outcomes, not exact texts.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/json.h"
#include "tasks/rod_automation.h"
#include "tasks/rod_menu_world.h"

namespace {

using namespace rod_world;

struct Case {
  const char* what;
  std::vector<int> missing;  // parts missing in the menu, the first one replaced
  std::string description;   // the stock item's tooltip lines
  std::string wanted;        // the profile's name for that part ("" keeps the default)
  bool accepted;
  std::vector<std::string> listed;  // the "missing" of "slot_open"
  std::string refused = "";         // a wanted name that none of the names read may match
};

std::vector<std::string> split_names(const std::string& observed) {
  std::vector<std::string> names;
  for (std::size_t start = 0;;) {
    const std::size_t bar = observed.find(" | ", start);
    names.push_back(observed.substr(start, bar - start));
    if (bar == std::string::npos) return names;
    start = bar + 3;
  }
}

TEST(RodAutomationTesseract, ReadsDescriptionsAndTheMissingPartsMessage) {
  const std::vector<Case> cases = {
      {"the hook by its number, not another", {3}, "Гачок №12\nМіцний гачок", "Гачок №12", true, {"hook"}, "Гачок №2"},
      {"the reel over three lines, named by the message beside the hook",
       {0, 3},
       "Котушка «Голяк»\nЛегка котушка\nдля тихої води",
       "",
       true,
       {"reel", "hook"}},
      {"the line, named by the message", {1}, "Волосінь «Шнурок»\nТонка", "", true, {"line"}},
      {"bread without its picture", {4}, "Хліб\nСвіжий", "Хліб", true, {"bait"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Part part = tasks::PARTS[static_cast<std::size_t>(c.missing.front())];
    MenuRun run(profile_json([&](core::Json& s) {
                  if (!c.wanted.empty()) s[std::string(tasks::part_name(part))] = c.wanted;
                  // The hook's empty icon is ignored, so that the message is read.
                  if (c.missing.size() > 1) s["replace"] = {{"hook", false}};
                }),
                true);
    run.world.menu = true;
    for (int m : c.missing) run.world.missing[static_cast<std::size_t>(m)] = true;
    run.world.stock[static_cast<std::size_t>(c.missing.front())] = {{c.description, ""}};
    const bool read = run.run_until([&] {
      const std::vector<std::string> events = run.sub_events();
      return std::find(events.begin(), events.end(), "candidate") != events.end() ||
             std::find(events.begin(), events.end(), "blocked") != events.end();
    });
    ASSERT_TRUE(read);
    const std::vector<core::Json> events = run.named("equipment");
    const core::Json& opened = events.at(1);
    ASSERT_EQ(opened["event_name"], "slot_open");
    EXPECT_EQ(opened["missing"], core::Json(c.listed));
    const auto candidate_at =
        std::find_if(events.begin(), events.end(), [](const core::Json& e) { return e["event_name"] == "candidate"; });
    ASSERT_NE(candidate_at, events.end());
    const core::Json& candidate = *candidate_at;
    EXPECT_EQ(candidate["part"], tasks::part_name(part));
    EXPECT_EQ(candidate["accepted"], c.accepted) << candidate["observed"];
    EXPECT_NE(candidate["observed"], "");
    if (!c.refused.empty())
      for (const std::string& name : split_names(candidate["observed"].get<std::string>()))
        EXPECT_FALSE(tasks::item_matches(c.refused, name)) << name;
  }
}

}  // namespace
