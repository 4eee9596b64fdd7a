// The Telegram page on the real window with the real bot client, whose workers talk to a scripted
// Bot API: what the form and the switches store, what they refuse, and the connection they start.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>

#include "gui/telegram_page.h"
#include "platform/files.h"
#include "telegram/settings_store.h"
#include "telegram_bot_window.h"
#include "telegram_page_support.h"

namespace gui {
namespace {

using core::Json;
using namespace telegram_page_test;
using telegram_test::ScriptedBotApi;

class TelegramPageBotTest : public ::testing::Test {
 protected:
  OrlimWindow& make_window() { return world.make_window(); }

  std::filesystem::path settings_file() const { return fixture.data_folder() / "telegram_local.dat"; }
  std::string stored_bytes() const {
    return std::filesystem::exists(settings_file()) ? platform::read_file(settings_file()) : std::string();
  }
  std::size_t clients() { return world.clients(); }

  BotWindow world;
  test_support::WindowFixture& fixture = world.fixture;
  telegram::LocalTelegram*& bot = world.bot;
  std::vector<std::shared_ptr<ScriptedBotApi>>& apis = world.apis;
};

TEST_F(TelegramPageBotTest, TheSwitchWithAnEmptyTokenNamesTheTokenAndTurnsBackOff) {
  OrlimWindow& window = make_window();
  const std::string before = stored_bytes();
  bot_switch(window)->click();
  EXPECT_FALSE(bot_switch(window)->isChecked());
  EXPECT_EQ(window.telegram_notice_label->text(), QStringLiteral("Перевір формат токена"));
  EXPECT_EQ(stored_bytes(), before);
  EXPECT_FALSE(core::json_is_true(bot->config(), "enabled"));
  EXPECT_EQ(clients(), 0u);
}

TEST_F(TelegramPageBotTest, TypedCredentialsAndTheSwitchConnectTheBot) {
  OrlimWindow& window = make_window();
  token_field(window)->setText(QString::fromStdString(" " + telegram_test::kToken));
  owner_field(window)->setText("42");
  bot_switch(window)->click();
  EXPECT_TRUE(bot_switch(window)->isChecked());
  EXPECT_EQ(window.telegram_notice_label->text(), QStringLiteral("Збережено на цьому комп’ютері."));
  const Json stored = telegram::load_settings();
  EXPECT_EQ(stored["token"], telegram_test::kToken);
  EXPECT_EQ(stored["owner_id"], "42");
  EXPECT_EQ(stored["enabled"], true);
  EXPECT_EQ(stored["language"], "uk");
  EXPECT_EQ(fixture.worker->sent.back(), (Json{{"command", "observe_alerts"}, {"enabled", true}}));

  ASSERT_EQ(clients(), 1u);
  ASSERT_TRUE(apis[0]->wait_for([this](const auto&) { return bot->status() == "connected"; }));
  EXPECT_EQ(apis[0]->calls().at(0).method, "getMe");
  window.refresh_telegram_status();
  EXPECT_EQ(window.telegram_state_label->text(), QStringLiteral("Підключено · @qf_bot"));
  EXPECT_TRUE(window.telegram_open_button->isEnabled());
}

TEST_F(TelegramPageBotTest, SwitchingOffKeepsTheStoredTokenAndTheHalfTypedDraft) {
  telegram::save_settings(telegram_test::valid_settings("uk"));
  OrlimWindow& window = make_window();
  ASSERT_TRUE(bot_switch(window)->isChecked());
  token_field(window)->setText("12345:half");
  bot_switch(window)->click();
  EXPECT_FALSE(bot_switch(window)->isChecked());
  const Json stored = telegram::load_settings();
  EXPECT_EQ(stored["enabled"], false);
  EXPECT_EQ(stored["token"], telegram_test::kToken);
  EXPECT_EQ(window.tg_draft["token"], "12345:half");
  EXPECT_EQ(bot->status(), "off");
}

TEST_F(TelegramPageBotTest, SavingNamesTheFirstWrongField) {
  struct Case {
    std::string token;
    const char* owner;
    const char* notice;
  };
  OrlimWindow& window = make_window();
  for (const Case& c : {Case{"", "", "Перевір формат токена"},
                        Case{" ", "42", "Перевір формат токена"},
                        Case{telegram_test::kToken, "", "Потрібен твій числовий Telegram ID"},
                        Case{telegram_test::kToken, "0", "Потрібен твій числовий Telegram ID"},
                        Case{telegram_test::kToken, "12a", "Потрібен твій числовий Telegram ID"},
                        Case{"nonsense", "0", "Перевір формат токена"}}) {
    token_field(window)->setText(QString::fromStdString(c.token));
    owner_field(window)->setText(c.owner);
    EXPECT_EQ(telegram_page::save_form(window), c.notice == std::string("Збережено на цьому комп’ютері."));
    EXPECT_EQ(window.telegram_notice_label->text().toStdString(), c.notice) << c.token << " " << c.owner;
  }
  EXPECT_EQ(telegram::load_settings()["token"], "");
  EXPECT_EQ(clients(), 0u);
}

TEST_F(TelegramPageBotTest, TheTestButtonOfABotThatIsOffSendsNothing) {
  OrlimWindow& window = make_window();
  button_with_text(window, window.t("tg_alerts"))->click();
  button_with_text(window, window.t("tg_test"))->click();
  EXPECT_EQ(clients(), 0u);
  EXPECT_EQ(window.tg_notice, "");
}

TEST_F(TelegramPageBotTest, AnAlertThatCannotBeStoredReturnsToTheStoredState) {
  OrlimWindow& window = make_window();
  window.set_language("ru");
  button_with_text(window, window.t("tg_alerts"))->click();
  // A folder where the settings' temporary file goes stops every writer, root included.
  std::filesystem::create_directories(fixture.data_folder() / "telegram_local.tmp");
  const std::string before = stored_bytes();
  card_switch(alert_card(window, "tg_offer"))->click();
  run_deferred_deletes();
  EXPECT_TRUE(card_switch(alert_card(window, "tg_offer"))->isChecked());
  EXPECT_EQ(stored_bytes(), before);
  EXPECT_TRUE(fixture.worker->sent.empty());
  button_with_text(window, window.t("tg_connect"))->click();
  EXPECT_EQ(window.telegram_notice_label->text(), QStringLiteral("Не удалось сохранить данные."));
}

}  // namespace
}  // namespace gui
