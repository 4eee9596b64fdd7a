#include "app/desktop_stats.h"

#include <cmath>
#include <ctime>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/clock.h"
#include "core/json.h"
#include "core/pyjson.h"
#include "platform/files.h"
#include "settings_test_env.h"

namespace {

namespace fs = std::filesystem;
using core::Json;

constexpr double kNow = 1700000000.0;  // 2023-11-14 22:13:20 UTC, 2023-11-15 at UTC+2

// Local dates of a fixed UTC+2 zone, so the tests do not depend on the machine's zone.
std::string utc_plus_two(std::int64_t epoch_seconds) {
  const std::time_t t = static_cast<std::time_t>(epoch_seconds + 2 * 3600);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[16];
  return std::string(text, std::strftime(text, sizeof text, "%Y-%m-%d", &tm));
}

Json event(const std::string& id, const Json& action = "keep", const Json& species = "roach", const Json& kg = 1.5) {
  Json e{{"event", "result"}, {"catch_id", id}};
  if (!action.is_discarded()) e["action"] = action;
  if (!species.is_discarded()) e["species"] = species;
  if (!kg.is_discarded()) e["kg"] = kg;
  return e;
}
const Json kAbsent = Json(Json::value_t::discarded);

class DesktopStatsTest : public ::testing::Test {
 protected:
  qf_test::SettingsEnv env;
  core::FakeClock clock{500.0};
  core::FakeWallClock wall{kNow};

  std::unique_ptr<app::DesktopStats> open() { return std::make_unique<app::DesktopStats>(clock, wall, utc_plus_two); }
  fs::path statistics() const { return env.data_folder() / "statistics.json"; }
  fs::path trophy_file() const { return env.data_folder() / "trophies.json"; }
  std::string text(const fs::path& path) const { return fs::exists(path) ? platform::read_file(path) : "<missing>"; }
  Json stored(const fs::path& path) const { return core::loads(platform::read_file(path)); }
  void put(const fs::path& path, const std::string& bytes) { qf_test::SettingsEnv::put(path, bytes); }
};

TEST_F(DesktopStatsTest, FirstCatchWritesBothStoresInTheirExactForm) {
  auto stats = open();
  wall.set(kNow + 0.9);  // "at" keeps the whole seconds
  ASSERT_TRUE(stats->record_catch(event("улов-1", "release", "roach", 1.23456)));

  EXPECT_EQ(text(statistics()), R"({"caught": 1, "daily": {"2023-11-15": 1}, "release_actions": 1})");
  EXPECT_EQ(text(trophy_file()), R"({"items": [{"id": "\u0443\u043b\u043e\u0432-1", "species": "roach", "kg": 1.235, )"
                                 R"("action": "release", "at": 1700000000}], "seen": ["\u0443\u043b\u043e\u0432-1"]})");
  EXPECT_FALSE(fs::exists(env.data_folder() / "statistics.tmp"));
  EXPECT_FALSE(fs::exists(env.data_folder() / "trophies.tmp"));
  EXPECT_EQ(core::dumps(stats->values()),
            R"({"attempts": 0, "transitions": 0, "caught": 1, "keep_actions": 0, "release_actions": 1, "seconds": 0})");
}

TEST_F(DesktopStatsTest, IgnoredResultsChangeNothing) {
  auto stats = open();
  ASSERT_TRUE(stats->record_catch(event("c1")));
  const std::string statistics_before = text(statistics());
  const std::string trophies_before = text(trophy_file());

  Json no_id = event("x");
  no_id.erase("catch_id");
  Json numeric_id = event("x");
  numeric_id["catch_id"] = 7;
  Json null_id = event("x");
  null_id["catch_id"] = nullptr;
  for (const Json& e : {event("c1", "release"), event(""), no_id, numeric_id, null_id, Json::array()}) {
    SCOPED_TRACE(e.dump());
    EXPECT_FALSE(stats->record_catch(e));
  }
  EXPECT_EQ(text(statistics()), statistics_before);
  EXPECT_EQ(text(trophy_file()), trophies_before);
  EXPECT_EQ(stats->values()["caught"], 1);
  EXPECT_EQ(stats->trophies().size(), 1u);
}

TEST_F(DesktopStatsTest, OnlyAReleaseCountsAsARelease) {
  auto stats = open();
  const std::vector<Json> actions = {"keep", "release", "Release", "other", nullptr, 5, kAbsent};
  for (std::size_t i = 0; i < actions.size(); ++i) {
    EXPECT_TRUE(stats->record_catch(event("c" + std::to_string(i), actions[i])));
  }
  const Json total = stats->values(true);
  EXPECT_EQ(total["caught"], 7);
  EXPECT_EQ(total["release_actions"], 1);
  EXPECT_EQ(total["keep_actions"], 6);
  EXPECT_EQ(stored(statistics())["keep_actions"], 6);
  // A trophy keeps the action as it came, null when there was none.
  const Json trophies = stats->trophies();
  ASSERT_EQ(trophies.size(), 7u);
  EXPECT_EQ(trophies[6]["action"], nullptr);
  EXPECT_EQ(trophies[5]["action"], 5);
}

TEST_F(DesktopStatsTest, TrophyNeedsAKnownSpeciesAndARoundedWeightInsideTheBounds) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    Json species;
    Json kg;
    Json stored_kg;  // discarded: no trophy
  };
  const std::vector<Case> cases = {
      {"rounded to 3 places", "roach", 1.23456, 1.235},
      {"half rounded as stored", "rudd", 1.0005, 1.0},
      {"integer stays integer", "herring", 5, 5},
      {"just below the upper bound", "gudgeon", 999.9994, 999.999},
      {"just above zero", "roach", 0.0005, 0.001},
      {"zero", "roach", 0, kAbsent},
      {"rounds to zero", "roach", 0.0004, kAbsent},
      {"negative", "roach", -1, kAbsent},
      {"upper bound", "roach", 1000, kAbsent},
      {"rounds to the upper bound", "roach", 999.9996, kAbsent},
      {"above the upper bound", "roach", 1e9, kAbsent},
      {"text weight", "roach", "x", kAbsent},
      {"boolean weight", "roach", true, kAbsent},
      {"null weight", "roach", nullptr, kAbsent},
      {"no weight", "roach", kAbsent, kAbsent},
      {"not a number", "roach", nan, kAbsent},
      {"unknown species", "pike", 2.0, kAbsent},
      {"species not text", 5, 2.0, kAbsent},
      {"no species", kAbsent, 2.0, kAbsent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(env.data_folder());
    auto stats = open();
    ASSERT_TRUE(stats->record_catch(event("id", "keep", c.species, c.kg)));
    EXPECT_EQ(stats->values(true)["caught"], 1);
    const Json on_disk = stored(trophy_file());
    EXPECT_EQ(on_disk["seen"], Json::array({"id"}));
    if (c.stored_kg.is_discarded()) {
      EXPECT_EQ(on_disk["items"], Json::array());
    } else {
      ASSERT_EQ(on_disk["items"].size(), 1u);
      EXPECT_EQ(core::dumps(on_disk["items"][0]["kg"]), core::dumps(c.stored_kg));
      EXPECT_EQ(on_disk["items"][0]["species"], c.species);
    }
  }
}

TEST_F(DesktopStatsTest, TrophiesAreHeaviestFirstAndEqualWeightsKeepTheirOrder) {
  auto stats = open();
  stats->record_catch(event("a", "keep", "roach", 2.0));
  stats->record_catch(event("b", "keep", "rudd", 3));
  stats->record_catch(event("c", "keep", "gudgeon", 2));
  stats->record_catch(event("d", "keep", "herring", 2.5));
  stats->record_catch(event("e", "keep", "roach", 2.0004));  // stored as 2.0
  std::vector<std::string> order;
  for (const Json& item : stats->trophies()) order.push_back(item["id"].get<std::string>());
  EXPECT_EQ(order, (std::vector<std::string>{"b", "d", "a", "c", "e"}));
  EXPECT_EQ(stored(trophy_file())["items"], stats->trophies());
}

TEST_F(DesktopStatsTest, StoresKeepTheirBounds) {
  // 2000 identifiers already seen and 10000 trophies of 1 kg.
  Json seen = Json::array();
  for (int i = 0; i < 2000; ++i) seen.push_back("id" + std::to_string(i));
  Json items = Json::array();
  for (int i = 0; i < 10000; ++i) {
    items.push_back(
        Json{{"id", "t" + std::to_string(i)}, {"species", "roach"}, {"kg", 1.0}, {"action", "keep"}, {"at", 1}});
  }
  put(trophy_file(), core::dumps(Json{{"items", items}, {"seen", seen}}));
  put(statistics(), R"({"caught": 0, "daily": {}})");

  auto stats = open();
  EXPECT_FALSE(stats->record_catch(event("id0")));
  ASSERT_TRUE(stats->record_catch(event("heavy", "keep", "roach", 2.0)));
  ASSERT_TRUE(stats->record_catch(event("light", "keep", "roach", 0.5)));

  Json on_disk = stored(trophy_file());
  ASSERT_EQ(on_disk["seen"].size(), 2000u);
  EXPECT_EQ(on_disk["seen"][0], "id2");
  EXPECT_EQ(on_disk["seen"][1999], "light");
  ASSERT_EQ(on_disk["items"].size(), 10000u);
  EXPECT_EQ(on_disk["items"][0]["id"], "heavy");
  EXPECT_EQ(on_disk["items"][9999]["id"], "t9998");  // the lightest entries fall off the end

  // "id0" has left the remembered identifiers, so it counts again.
  EXPECT_TRUE(stats->record_catch(event("id0")));
  EXPECT_EQ(stats->values(true)["caught"], 3);
}

TEST_F(DesktopStatsTest, DailyKeepsTheLatest62Dates) {
  auto stats = open();
  std::vector<std::string> dates;
  for (int i = 0; i < 63; ++i) {
    wall.set(kNow + i * 3 * 86400.0);  // dates far apart
    dates.push_back(utc_plus_two(static_cast<std::int64_t>(wall.epoch_seconds())));
    ASSERT_TRUE(stats->record_catch(event("c" + std::to_string(i))));
  }
  wall.set(kNow + 62 * 3 * 86400.0 + 60);  // a second catch on the latest date
  ASSERT_TRUE(stats->record_catch(event("again")));

  const Json daily = stats->daily();
  ASSERT_EQ(daily.size(), 62u);
  EXPECT_FALSE(daily.contains(dates.front()));
  EXPECT_EQ(daily[dates[1]], 1);
  EXPECT_EQ(daily[dates.back()], 2);
  EXPECT_EQ(stored(statistics())["daily"], daily);
  EXPECT_EQ(stats->values(true)["caught"], 64);
}

TEST_F(DesktopStatsTest, LoadingFillsInCaughtAndRebuildsDailyFromTrophies) {
  put(statistics(), R"({"keep_actions": 3, "release_actions": 2, "attempts": 9})");
  put(trophy_file(),
      R"({"items": [{"id": "a", "kg": 2.0, "at": 1700000000}, {"id": "b", "kg": 1.0, "at": 1699990000.5},)"
      R"( {"id": "c", "kg": 1.0, "at": 1700000001}, {"id": "d", "at": "x"}, {"id": "e", "at": true}, 7,)"
      R"( {"id": "f", "at": NaN}, {"id": "g", "at": 1e300}], "seen": ["a", "b", "c"]})");
  const std::string written = text(statistics());

  auto stats = open();
  EXPECT_EQ(core::dumps(stats->values(true)),
            R"({"keep_actions": 3, "release_actions": 2, "attempts": 9, "caught": 5})");
  EXPECT_EQ(core::dumps(stats->daily()), R"({"2023-11-15": 2, "2023-11-14": 1})");
  EXPECT_EQ(text(statistics()), written);  // nothing is written while loading

  stats->add("attempts");
  EXPECT_EQ(text(statistics()), R"({"keep_actions": 3, "release_actions": 2, "attempts": 10, "caught": 5, )"
                                R"("daily": {"2023-11-15": 2, "2023-11-14": 1}})");
}

TEST_F(DesktopStatsTest, DamagedStoresReadAsDefaults) {
  struct Case {
    const char* name;
    std::string statistics;
    std::string trophies;
  };
  const std::vector<Case> cases = {
      {"not json", "{\"caught\": ", "{\"items\": ["},
      {"not utf-8", "{\"caught\": \"\xff\"}", "{\"seen\": [\"\xff\"]}"},
      {"not objects", "[1, 2]", "\"items\""},
      {"wrong member types", R"({"caught": "x", "keep_actions": true, "daily": {"2023-11-15": "y"}, "seconds": 1.5})",
       R"({"items": 5, "seen": "abc"})"},
      {"damaged entries", R"({"caught": 18446744073709551615, "daily": []})",
       R"({"items": [1, {"kg": "x"}, {"kg": NaN}, {"kg": 0.5, "id": "old"}, null], "seen": [1, null, "c1x"]})"},
      {"empty objects", "{}", "{}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(env.data_folder());
    put(statistics(), c.statistics);
    put(trophy_file(), c.trophies);
    auto stats = open();
    stats->active(true);
    clock.advance(2);
    stats->active(false);
    stats->add("attempts");
    ASSERT_TRUE(stats->record_catch(event("c1", "keep", "roach", 3.0)));
    EXPECT_FALSE(stats->record_catch(event("c1")));

    const Json total = stats->values(true);
    EXPECT_EQ(total["caught"], 1);
    EXPECT_EQ(total["keep_actions"], 1);
    EXPECT_EQ(total["attempts"], 1);
    EXPECT_EQ(total["seconds"], 2);
    EXPECT_EQ(stats->daily()["2023-11-15"], 1);
    const Json trophies = stats->trophies();
    ASSERT_FALSE(trophies.empty());
    EXPECT_EQ(trophies[0]["id"], "c1");
    EXPECT_EQ(stored(trophy_file())["seen"].back(), "c1");
  }
}

TEST_F(DesktopStatsTest, ActiveTimeCountsWholeSeconds) {
  auto stats = open();
  stats->active(false);  // off while off: nothing added, nothing written
  EXPECT_FALSE(fs::exists(statistics()));

  stats->active(true);
  clock.advance(10);
  stats->active(true);  // keeps the first start
  clock.advance(5);
  stats->active(false);
  EXPECT_EQ(stats->values()["seconds"], 15);
  EXPECT_EQ(stored(statistics())["seconds"], 15);

  stats->active(true);
  clock.advance(59.9);
  EXPECT_EQ(stats->values()["seconds"], 15 + 59);
  EXPECT_EQ(stats->values(true)["seconds"], 15 + 59);
  EXPECT_EQ(stored(statistics())["seconds"], 15);  // values() writes nothing
  stats->active(false);
  EXPECT_EQ(stored(statistics())["seconds"], 74);
}

TEST_F(DesktopStatsTest, ValuesNeverShowDailyAndTheSessionIsNotStored) {
  auto stats = open();
  stats->record_catch(event("c1"));
  stats->add("custom", 5);
  EXPECT_FALSE(stats->values(true).contains("daily"));
  EXPECT_TRUE(stats->daily().contains("2023-11-15"));
  EXPECT_EQ(text(statistics()), R"({"caught": 1, "daily": {"2023-11-15": 1}, "keep_actions": 1, "custom": 5})");

  auto reopened = open();
  EXPECT_EQ(core::dumps(reopened->values()),
            R"({"attempts": 0, "transitions": 0, "caught": 0, "keep_actions": 0, "release_actions": 0, "seconds": 0})");
  EXPECT_EQ(reopened->values(true)["custom"], 5);
}

}  // namespace
