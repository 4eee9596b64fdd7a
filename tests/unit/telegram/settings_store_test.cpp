#include "telegram/settings_store.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/profile_store.h"
#include "core/json.h"
#include "core/pyjson.h"
#include "platform/data_protection.h"
#include "platform/files.h"
#include "support/kept_store_probe.h"
#include "telegram/bot_texts.h"
#include "telegram/telegram_error.h"
#include "unit/app/settings_test_env.h"

namespace {

namespace fs = std::filesystem;
using core::Json;
using telegram::TelegramError;

const std::string kTail25(25, 'A');

std::string validate_code(const Json& value) {
  try {
    telegram::validate(value);
    return "ok";
  } catch (const TelegramError& error) {
    EXPECT_EQ(error.retry_after(), 0);
    return error.code();
  }
}

TEST(BotTexts, BothLanguagesHaveEveryWordAndDifferentLabels) {
  for (std::string_view language : telegram::BOT_LANGUAGES) {
    const auto& words = telegram::bot_words(language);
    for (std::string_view text :
         {words.stats, words.top, words.start, words.stop, words.status, words.hello, words.again, words.menu}) {
      EXPECT_FALSE(text.empty()) << language;
    }
  }
  EXPECT_EQ(telegram::bot_words("ru").top, "🏆 Топ улова");
  EXPECT_EQ(telegram::bot_words("uk").top, "🏆 Топ улову");
  EXPECT_EQ(telegram::bot_words("uk").again, "Зв\u2019язок відновлено. За потреби повтори команду.");
  EXPECT_EQ(&telegram::bot_words("en"), &telegram::bot_words("uk"));
}

TEST(TelegramSettings, NormalisesAnyValue) {
  const Json defaults = Json::parse(
      R"({"token": "", "owner_id": "", "enabled": false, "language": "uk", "alerts": {"fishing_error": true,
      "fish_loss": true, "unknown_error": true, "missing_gear": true, "stuck": true, "scene_change": true,
      "needs_missing": true, "offer_declined": true, "bag_full": true}})");
  struct Case {
    const char* name;
    Json in;
    Json changes;  // members that differ from the defaults
  };
  const Case cases[] = {
      {"null", Json(), Json::object()},
      {"list", Json::array({1, 2}), Json::object()},
      {"text", "x", Json::object()},
      {"blanks trimmed like str.strip",
       {{"token", " \u00a0 1:a\t"}, {"owner_id", "\u3000 007 "}},
       {{"token", "1:a"}, {"owner_id", "007"}}},
      {"integer and float ids", {{"token", 12345}, {"owner_id", 4.0}}, {{"token", "12345"}, {"owner_id", "4.0"}}},
      {"big float id", {{"owner_id", 1e16}}, {{"owner_id", "1e+16"}}},
      {"other types give empty text", {{"token", true}, {"owner_id", Json::array({1})}}, Json::object()},
      {"enabled only when exactly true", {{"enabled", "true"}}, Json::object()},
      {"enabled 1 is not true", {{"enabled", 1}}, Json::object()},
      {"enabled", {{"enabled", true}}, {{"enabled", true}}},
      {"ru", {{"language", "ru"}}, {{"language", "ru"}}},
      {"unknown language", {{"language", "en"}}, Json::object()},
      {"language not text", {{"language", 7}}, Json::object()},
      {"unknown key dropped", {{"extra", 1}}, Json::object()},
  };
  for (const auto& c : cases) {
    Json expected = defaults;
    for (auto& [key, value] : c.changes.items()) expected[key] = value;
    EXPECT_EQ(core::dumps(telegram::settings(c.in)), core::dumps(expected)) << c.name;
  }
  EXPECT_EQ(core::dumps(telegram::settings()), core::dumps(defaults));

  const Json alerts = telegram::settings(
      Json{{"alerts", {{"bag_full", 1}, {"nonsense", true}, {"stuck", false}, {"fish_loss", nullptr}}}})["alerts"];
  ASSERT_EQ(alerts.size(), telegram::ALERTS.size());
  std::size_t i = 0;
  for (auto& [kind, on] : alerts.items()) {
    EXPECT_EQ(kind, telegram::ALERTS[i++]);
    EXPECT_EQ(on.get<bool>(), kind != "stuck" && kind != "bag_full" && kind != "fish_loss") << kind;
  }
  EXPECT_EQ(telegram::settings(Json{{"alerts", "off"}})["alerts"], defaults["alerts"]);
}

TEST(TelegramSettings, ValidatesTokenThenOwnerId) {
  struct Case {
    std::string token;
    std::string owner_id;
    std::string code;
  };
  const Case cases[] = {
      {"12345:" + kTail25, "1", "ok"},
      {"1234567890123456:" + std::string(100, 'z'), "4503599627370495", "ok"},
      {" 12345:" + kTail25 + "_-09 ", " 007 ", "ok"},
      {"1234:" + kTail25, "1", "token_format"},
      {"12345678901234567:" + kTail25, "1", "token_format"},
      {"12345:" + std::string(24, 'A'), "1", "token_format"},
      {"12345:" + std::string(101, 'A'), "1", "token_format"},
      {"12345:" + kTail25 + ".", "1", "token_format"},
      {"x12345:" + kTail25, "1", "token_format"},
      {"12345:" + kTail25 + " x", "1", "token_format"},
      {"\xd9\xa1\xd9\xa2\xd9\xa3\xd9\xa4\xd9\xa5:" + kTail25, "1", "token_format"},  // Arabic-Indic digits
      {"", "", "token_format"},
      {"bad", "bad", "token_format"},
      {"12345:" + kTail25, "", "id_format"},
      {"12345:" + kTail25, "0", "id_format"},
      {"12345:" + kTail25, "000", "id_format"},
      {"12345:" + kTail25, "-5", "id_format"},
      {"12345:" + kTail25, "12a", "id_format"},
      {"12345:" + kTail25, "4503599627370496", "id_format"},
      {"12345:" + kTail25, "99999999999999999999999", "id_format"},
      {"12345:" + kTail25, "00000000000000000000004503599627370495", "ok"},
      {"12345:" + kTail25, "\xd9\xa1", "id_format"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(validate_code(Json{{"token", c.token}, {"owner_id", c.owner_id}}), c.code)
        << c.token << " / " << c.owner_id;
  }
  const Json checked = telegram::validate(Json{{"token", "12345:" + kTail25}, {"owner_id", "007"}});
  EXPECT_EQ(checked["owner_id"], "007");
  EXPECT_EQ(telegram::owner_number(checked), 7);
}

class TelegramSettingsFile : public ::testing::Test {
 protected:
  qf_test::SettingsEnv env;
  fs::path file() const { return env.data_folder() / "telegram_local.dat"; }
};

TEST_F(TelegramSettingsFile, SavesOneProtectedLineWithRawTextAndLoadsItBack) {
  const Json value{
      {"language", "ru"}, {"owner_id", " 007 "}, {"token", "тест"}, {"junk", 1}, {"alerts", {{"stuck", false}}}};
  telegram::save_settings(value);
  const std::string plain = app::transform(platform::read_file(file()), true);
  EXPECT_EQ(plain,
            "{\"token\": \"тест\", \"owner_id\": \"007\", \"enabled\": false, \"language\": \"ru\", \"alerts\": "
            "{\"fishing_error\": true, \"fish_loss\": true, \"unknown_error\": true, \"missing_gear\": true, "
            "\"stuck\": false, \"scene_change\": true, \"needs_missing\": true, \"offer_declined\": true, "
            "\"bag_full\": true}}");
  EXPECT_EQ(telegram::load_settings(), telegram::settings(value));
  EXPECT_FALSE(fs::exists(env.data_folder() / "telegram_local.tmp"));
}

TEST_F(TelegramSettingsFile, EveryUnreadableFileLoadsTheDefaults) {
  const Json defaults = telegram::settings();
  EXPECT_EQ(telegram::load_settings(), defaults);  // missing

  qf_test::SettingsEnv::put(file(), "damaged");
  EXPECT_EQ(telegram::load_settings(), defaults);

  qf_test::SettingsEnv::put(file(), app::transform("[1, 2]"));
  EXPECT_EQ(telegram::load_settings(), defaults);

  qf_test::SettingsEnv::put(file(), app::transform("{\"token\": \"\xff\"}"));
  EXPECT_EQ(telegram::load_settings(), defaults);

  // Written under another user's key.
  {
    test_support::ScopedEnv other("XDG_CONFIG_HOME", (env.root() / "other-user").string());
    telegram::save_settings(Json{{"enabled", true}});
  }
  EXPECT_EQ(telegram::load_settings(), defaults);

  // No data folder at all.
  fs::remove_all(env.data_folder());
  qf_test::SettingsEnv::put(env.data_folder(), "a file where the folder belongs");
  EXPECT_EQ(telegram::load_settings(), defaults);
  EXPECT_THROW(telegram::save_settings(Json{{"enabled", true}}), fs::filesystem_error);
}

// Each damaged form of telegram_local.dat, a lost key among them: kept aside with its bytes, read
// as the defaults, and the next save leaves the copy alone. A healthy file keeps nothing.
TEST_F(TelegramSettingsFile, DamagedFilesAreKeptAsideAndLoadTheDefaults) {
  using app::StoreDamage;
  const Json stored{{"token", "12345:" + kTail25}, {"owner_id", "42"}, {"enabled", true}};
  struct Case {
    const char* name;
    std::function<std::string(const std::string& healthy)> bytes;
    StoreDamage damage;
  };
  const std::vector<Case> cases = {
      {"damaged bytes",
       [](std::string bytes) {
         bytes[bytes.size() - 3] ^= 0x20;
         return bytes;
       },
       StoreDamage::cannot_unprotect},
      {"cut short", [](const std::string& bytes) { return bytes.substr(0, bytes.size() / 2); },
       StoreDamage::cannot_unprotect},
      {"lost key",
       [](const std::string& bytes) {
         fs::remove(platform::default_key_folder() / "data-protection.key");
         return bytes;
       },
       StoreDamage::cannot_unprotect},
      {"not json", [](const std::string&) { return app::transform("{\"token\": "); }, StoreDamage::not_json},
      {"not utf-8", [](const std::string&) { return app::transform("{\"token\": \"\xff\"}"); },
       StoreDamage::not_json},
      {"wrong json type", [](const std::string&) { return app::transform("[1, 2]"); }, StoreDamage::not_object},
  };
  test_support::KeptStoreProbe probe;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(env.data_folder());
    telegram::save_settings(stored);
    const std::string bytes = c.bytes(platform::read_file(file()));
    qf_test::SettingsEnv::put(file(), bytes);
    probe.reset();
    EXPECT_EQ(telegram::load_settings(), telegram::settings());
    const fs::path kept = probe.expect_kept_once(file(), bytes, c.damage);
    telegram::save_settings(Json{{"language", "ru"}});
    EXPECT_EQ(platform::read_file(kept), bytes);
    EXPECT_EQ(telegram::load_settings()["language"], "ru");
    EXPECT_TRUE(probe.warnings().empty());
  }

  // Members of the wrong type fall back one by one: that is no damage.
  fs::remove_all(env.data_folder());
  const std::string odd = app::transform(R"({"token": ["x"], "owner_id": 42, "enabled": "yes", "alerts": 5})");
  qf_test::SettingsEnv::put(file(), odd);
  probe.reset();
  EXPECT_EQ(telegram::load_settings(), telegram::settings(Json{{"owner_id", "42"}}));
  EXPECT_EQ(platform::read_file(file()), odd);
  probe.expect_nothing_kept(env.data_folder(), "telegram_local.dat");
}

TEST_F(TelegramSettingsFile, FailedSaveKeepsTheOldFile) {
  telegram::save_settings(Json{{"language", "ru"}});
  const std::string before = platform::read_file(file());
  // A folder in the temporary file's place makes the write fail.
  fs::create_directories(env.data_folder() / "telegram_local.tmp" / "x");
  EXPECT_THROW(telegram::save_settings(Json{{"language", "uk"}}), std::system_error);
  EXPECT_EQ(platform::read_file(file()), before);
  EXPECT_EQ(telegram::load_settings()["language"], "ru");
}

}  // namespace
