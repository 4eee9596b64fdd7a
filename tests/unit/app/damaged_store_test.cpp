// Damaged stores are kept aside before anything is written over them: statistics.json and
// trophies.json of the statistics store, the protected preferences.dat.
#include "app/damaged_store.h"

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/desktop_stats.h"
#include "app/profile_store.h"
#include "core/clock.h"
#include "core/json.h"
#include "core/pyjson.h"
#include "platform/data_protection.h"
#include "platform/files.h"
#include "settings_test_env.h"
#include "support/kept_store_probe.h"

namespace {

namespace fs = std::filesystem;
using app::StoreDamage;
using core::Json;

struct DamageCase {
  const char* name;
  std::function<std::string()> bytes;
  StoreDamage damage;
};

class DamagedStoreTest : public ::testing::Test {
 protected:
  qf_test::SettingsEnv env;
  test_support::KeptStoreProbe probe;
  core::FakeClock clock{10.0};
  core::FakeWallClock wall{1700000000.0};

  fs::path data() const { return env.data_folder(); }
  std::unique_ptr<app::DesktopStats> open_stats() { return std::make_unique<app::DesktopStats>(clock, wall); }
  fs::path key_file() const { return platform::default_key_folder() / "data-protection.key"; }

  // Plain JSON cases of a store whose healthy form is `healthy` (an object).
  static std::vector<DamageCase> plain_cases(const std::string& healthy) {
    std::vector<DamageCase> cases = {
        {"damaged bytes", [] { return std::string("\x8a\x01\xfe\x00\x37garbage", 12); }, StoreDamage::not_json},
        {"cut short", [healthy] { return healthy.substr(0, healthy.size() / 2); }, StoreDamage::not_json},
        {"empty", [] { return std::string(); }, StoreDamage::not_json},
        {"not utf-8", [] { return std::string("{\"a\": \"\xff\"}"); }, StoreDamage::not_json},
        {"wrong json type", [] { return std::string("[1, 2]"); }, StoreDamage::not_object},
        {"null", [] { return std::string("null"); }, StoreDamage::not_object},
    };
    return cases;
  }
};

// Each damaged form of statistics.json and trophies.json: kept aside with its bytes, read as empty,
// and the next writes leave the copy alone.
TEST_F(DamagedStoreTest, StatisticsAndTrophiesAreKeptAsideAndReadAsEmpty) {
  const std::string statistics = R"({"caught": 40, "keep_actions": 40, "daily": {"2023-11-14": 40}})";
  const std::string trophies =
      R"({"items": [{"id": "c1", "species": "roach", "kg": 1.5, "action": "keep", "at": 1700000000}], "seen": ["c1"]})";
  for (const char* store : {"statistics.json", "trophies.json"}) {
    const bool is_statistics = std::string(store) == "statistics.json";
    for (const DamageCase& c : plain_cases(is_statistics ? statistics : trophies)) {
      SCOPED_TRACE(std::string(store) + ": " + c.name);
      fs::remove_all(data());
      qf_test::SettingsEnv::put(data() / "statistics.json", statistics);
      qf_test::SettingsEnv::put(data() / "trophies.json", trophies);
      const std::string bytes = c.bytes();
      qf_test::SettingsEnv::put(data() / store, bytes);
      probe.reset();

      auto stats = open_stats();
      if (is_statistics) {
        EXPECT_EQ(stats->values(true), (Json{{"caught", 0}}));
        EXPECT_EQ(stats->daily(), (Json{{"2023-11-14", 1}}));  // rebuilt from the healthy trophies
        EXPECT_EQ(stats->trophies().size(), 1u);
      } else {
        EXPECT_EQ(stats->trophies(), Json::array());
        EXPECT_EQ(stats->values(true)["caught"], 40);
      }
      const fs::path kept = probe.expect_kept_once(data() / store, bytes, c.damage);
      const std::string other = is_statistics ? "trophies.json" : "statistics.json";
      EXPECT_TRUE(probe.kept_copies(data(), other).empty());

      ASSERT_TRUE(stats->record_catch(Json{{"catch_id", "c2"}, {"species", "roach"}, {"kg", 2.0}}));
      EXPECT_EQ(platform::read_file(kept), bytes);
      EXPECT_TRUE(core::loads(platform::read_file(data() / store)).is_object());
      probe.expect_nothing_kept(data(), other);
      EXPECT_EQ(probe.kept_copies(data(), store).size(), 1u);
    }
  }
}

// Each damaged form of preferences.dat: kept aside with its bytes, read as an empty map, and the
// next save leaves the copy alone.
TEST_F(DamagedStoreTest, PreferencesAreKeptAsideAndReadAsEmpty) {
  const auto sealed = [](const std::string& text) { return app::transform(text); };
  const std::string healthy = sealed(R"({"language": "ru", "theme": "blue"})");
  const std::vector<DamageCase> cases = {
      {"damaged bytes",
       [&] {
         std::string bytes = healthy;
         bytes[bytes.size() / 2] ^= 0x55;
         return bytes;
       },
       StoreDamage::cannot_unprotect},
      {"cut short", [&] { return healthy.substr(0, healthy.size() - 5); }, StoreDamage::cannot_unprotect},
      {"plain json", [] { return std::string(R"({"language": "ru"})"); }, StoreDamage::cannot_unprotect},
      {"empty", [] { return std::string(); }, StoreDamage::cannot_unprotect},
      {"another user's key",
       [this] { return platform::make_data_protection(env.root() / "other-user")->protect(R"({"a": 1})"); },
       StoreDamage::cannot_unprotect},
      {"not json", [&] { return sealed("{\"language\": "); }, StoreDamage::not_json},
      {"not utf-8", [&] { return sealed("{\"language\": \"\xff\"}"); }, StoreDamage::not_json},
      {"wrong json type", [&] { return sealed("[1, 2]"); }, StoreDamage::not_object},
      {"null", [&] { return sealed("null"); }, StoreDamage::not_object},
      {"string", [&] { return sealed("\"text\""); }, StoreDamage::not_object},
      {"number", [&] { return sealed("7"); }, StoreDamage::not_object},
  };
  const fs::path preferences = data() / "preferences.dat";
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(data());
    const std::string bytes = c.bytes();
    qf_test::SettingsEnv::put(preferences, bytes);
    probe.reset();
    EXPECT_EQ(app::load_profile(), Json::object());
    const fs::path kept = probe.expect_kept_once(preferences, bytes, c.damage);
    app::save_profile(Json{{"language", "uk"}});
    EXPECT_EQ(platform::read_file(kept), bytes);
    EXPECT_EQ(app::load_profile(), (Json{{"language", "uk"}}));
    EXPECT_TRUE(probe.warnings().empty());
  }
}

// A lost protection key: the preferences can no longer be unprotected and are kept aside whole.
TEST_F(DamagedStoreTest, LostKeyKeepsThePreferencesAside) {
  app::save_profile(Json{{"language", "ru"}});
  const std::string bytes = platform::read_file(data() / "preferences.dat");
  fs::remove(key_file());
  probe.reset();
  EXPECT_EQ(app::load_profile(), Json::object());
  probe.expect_kept_once(data() / "preferences.dat", bytes, StoreDamage::cannot_unprotect);
}

TEST_F(DamagedStoreTest, AFileThatCannotBeReadIsKeptAside) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads any file";
  const fs::path statistics = data() / "statistics.json";
  qf_test::SettingsEnv::put(statistics, R"({"caught": 3})");
  fs::permissions(statistics, fs::perms::none);
  probe.reset();
  EXPECT_EQ(open_stats()->values(true), (Json{{"caught", 0}}));
  const std::vector<fs::path> copies = probe.kept_copies(data(), "statistics.json");
  ASSERT_EQ(copies.size(), 1u);
  fs::permissions(copies[0], fs::perms::owner_read);
  probe.expect_kept_once(statistics, R"({"caught": 3})", StoreDamage::unreadable);
}

// Healthy stores, missing ones and members of the wrong type: nothing kept, nothing logged.
TEST_F(DamagedStoreTest, HealthyOrMissingStoresKeepNothing) {
  const std::vector<std::pair<std::string, std::string>> plain = {
      {"{}", "{}"},
      {R"({"caught": "x", "keep_actions": true, "daily": [], "seconds": 1.5})", R"({"items": 5, "seen": "abc"})"},
      {R"({"caught": 2, "daily": {"2023-11-14": 2}})", R"({"items": [], "seen": ["a", "b"]})"},
  };
  for (const auto& [statistics, trophies] : plain) {
    SCOPED_TRACE(statistics);
    fs::remove_all(data());
    qf_test::SettingsEnv::put(data() / "statistics.json", statistics);
    qf_test::SettingsEnv::put(data() / "trophies.json", trophies);
    app::save_profile(Json{{"language", 5}, {"hotkey", "x"}});
    probe.reset();
    auto stats = open_stats();
    EXPECT_EQ(app::load_profile(), (Json{{"language", 5}, {"hotkey", "x"}}));
    EXPECT_EQ(platform::read_file(data() / "statistics.json"), statistics);
    EXPECT_EQ(platform::read_file(data() / "trophies.json"), trophies);
    for (const char* store : {"statistics.json", "trophies.json", "preferences.dat"}) {
      probe.expect_nothing_kept(data(), store);
    }
  }
  fs::remove_all(data());
  probe.reset();
  open_stats();
  EXPECT_EQ(app::load_profile(), Json::object());
  probe.expect_nothing_kept(data(), "statistics.json");
  EXPECT_TRUE(fs::is_empty(data()));
}

// Damage after damage: every copy gets its own name, and only the 5 newest copies of a store stay.
TEST_F(DamagedStoreTest, KeepsTheFiveNewestCopiesOfAStore) {
  const fs::path statistics = data() / "statistics.json";
  qf_test::SettingsEnv::put(data() / "trophies.json.damaged-20000101T000000Z", "another store's copy");
  qf_test::SettingsEnv::put(data() / "statistics.json.damaged-notes.txt", "not a kept copy");
  for (int i = 1; i <= 7; ++i) {
    qf_test::SettingsEnv::put(statistics, "damage " + std::to_string(i));
    open_stats();
  }
  const std::vector<fs::path> copies = probe.kept_copies(data(), "statistics.json");
  std::vector<std::string> kept;
  for (const fs::path& copy : copies) {
    if (copy.filename() != "statistics.json.damaged-notes.txt") kept.push_back(platform::read_file(copy));
  }
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"damage 3", "damage 4", "damage 5", "damage 6", "damage 7"}));
  EXPECT_EQ(copies.size(), 6u);  // the file that only looks like a copy stays
  EXPECT_EQ(platform::read_file(data() / "trophies.json.damaged-20000101T000000Z"), "another store's copy");
  EXPECT_EQ(probe.warnings().size(), 7u);
}

}  // namespace
