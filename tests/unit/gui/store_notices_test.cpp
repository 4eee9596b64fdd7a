// Stores found damaged are told on their pages: the Telegram page (a lost protection key among
// them), the statistics page and the fishing page's hint line, in the interface language.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <QLabel>

#include "core/json.h"
#include "gui/orlim_window.h"
#include "platform/data_protection.h"
#include "platform/files.h"
#include "support/kept_store_probe.h"
#include "telegram/settings_store.h"
#include "telegram_bot_window.h"
#include "telegram_page_support.h"

namespace gui {
namespace {

namespace fs = std::filesystem;
using core::Json;
using namespace telegram_page_test;

class StoreNoticesTest : public ::testing::Test {
 protected:
  fs::path data() const { return world.fixture.data_folder(); }
  std::string kept_name(const std::string& store) const {
    const std::vector<fs::path> copies = test_support::KeptStoreProbe::kept_copies(data(), store);
    return copies.size() == 1 ? copies[0].filename().string() : "<" + std::to_string(copies.size()) + " copies>";
  }
  QLabel* notice(OrlimWindow& window) { return named<QLabel>(window, "storeNotice"); }
  std::vector<std::string> store_warnings() const {
    std::vector<std::string> out;
    for (const std::string& message : probe.warnings()) {
      if (message.rfind("store ", 0) == 0) out.push_back(message);
    }
    return out;
  }

  test_support::KeptStoreProbe probe;
  BotWindow world;
};

TEST_F(StoreNoticesTest, LostKeyAsksForTheTokenAgainAndKeepsTheOldSettings) {
  world.fixture.store_prefs(Json{{"theme", "blue"}});
  telegram::save_settings(telegram_test::valid_settings("uk"));
  const std::string settings_bytes = platform::read_file(data() / "telegram_local.dat");
  const std::string prefs_bytes = platform::read_file(data() / "preferences.dat");
  fs::remove(platform::default_key_folder() / "data-protection.key");

  OrlimWindow& window = world.make_window();
  const std::string kept_settings = kept_name("telegram_local.dat");
  const std::string kept_prefs = kept_name("preferences.dat");
  EXPECT_EQ(platform::read_file(data() / kept_settings), settings_bytes);
  EXPECT_EQ(platform::read_file(data() / kept_prefs), prefs_bytes);
  EXPECT_EQ(store_warnings(),
            (std::vector<std::string>{"store preferences.dat is damaged (cannot be unprotected); kept aside as " +
                                          kept_prefs,
                                      "store telegram_local.dat is damaged (cannot be unprotected); kept aside as " +
                                          kept_settings}));

  ASSERT_NE(notice(window), nullptr);
  EXPECT_EQ(notice(window)->text().toStdString(),
            "Налаштування Telegram не прочитано (файл пошкоджено або ключ втрачено) — його збережено як " +
                kept_settings + ". Введи токен і Telegram ID знову.");
  EXPECT_TRUE(token_field(window)->text().isEmpty());
  EXPECT_TRUE(owner_field(window)->text().isEmpty());
  EXPECT_FALSE(bot_switch(window)->isChecked());
  EXPECT_EQ(world.clients(), 0u);

  window.navigate("main");
  window.tick();
  EXPECT_EQ(window.hint->text().toStdString(),
            "Налаштування не прочитано — файл збережено як " + kept_prefs + ", діють типові.");
  EXPECT_EQ(window.theme, "green");

  // Entered again, the token is stored anew under a new key; the kept copies stay as they were.
  window.navigate("telegram");
  token_field(window)->setText(QString::fromStdString(telegram_test::kToken));
  owner_field(window)->setText("42");
  bot_switch(window)->click();
  EXPECT_TRUE(bot_switch(window)->isChecked());
  EXPECT_EQ(telegram::load_settings()["token"], telegram_test::kToken);
  EXPECT_EQ(platform::read_file(data() / kept_settings), settings_bytes);
  EXPECT_EQ(platform::read_file(data() / kept_prefs), prefs_bytes);
  EXPECT_EQ(store_warnings().size(), 2u);
}

TEST_F(StoreNoticesTest, EachKeptStoreIsToldOnItsPageInTheWindowLanguage) {
  world.fixture.store_prefs(Json{{"language", "ru"}});
  platform::write_atomic(data() / "statistics.json", R"({"caught": 40, "keep_act)");
  platform::write_atomic(data() / "trophies.json", "[]");
  platform::write_atomic(data() / "telegram_local.dat", "damaged");

  OrlimWindow& window = world.make_window();
  ASSERT_NE(notice(window), nullptr);
  EXPECT_EQ(notice(window)->text().toStdString(),
            "Настройки Telegram не прочитаны (файл повреждён или ключ потерян) — он сохранён как " +
                kept_name("telegram_local.dat") + ". Введи токен и Telegram ID заново.");

  window.navigate("stats");
  ASSERT_NE(notice(window), nullptr);
  EXPECT_EQ(notice(window)->text().toStdString(),
            "Файл статистики повреждён — он сохранён как " + kept_name("statistics.json") +
                ", счётчики начаты заново.\nФайл трофеев повреждён — он сохранён как " + kept_name("trophies.json") +
                ", список начат заново.");
  window.set_stats_tab("trophies");
  EXPECT_NE(notice(window), nullptr);

  window.navigate("main");
  window.tick();
  EXPECT_EQ(window.hint->text(), window.t("idle"));
  EXPECT_EQ(store_warnings().size(), 3u);
}

TEST_F(StoreNoticesTest, HealthyStoresShowNoNotice) {
  world.fixture.store_prefs(Json{{"language", "uk"}});
  telegram::save_settings(Json{{"language", "uk"}});
  OrlimWindow& window = world.make_window();
  EXPECT_EQ(notice(window), nullptr);
  window.navigate("stats");
  EXPECT_EQ(notice(window), nullptr);
  window.navigate("main");
  window.tick();
  EXPECT_EQ(window.hint->text(), window.t("idle"));
  EXPECT_TRUE(store_warnings().empty());
  EXPECT_TRUE(window.kept_stores.empty());
}

}  // namespace
}  // namespace gui
