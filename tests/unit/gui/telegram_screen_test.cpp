// The Telegram page's states for review: connected with the bot's name, the alerts in Russian and
// the help in Ukrainian, written to <build>/screens/telegram-*.png.
#include <gtest/gtest.h>

#include <string>

#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>

#include "support/save_screen.h"
#include "support/window_fixture.h"
#include "telegram_bot_window.h"
#include "telegram_page_support.h"

namespace gui {
namespace {

// Shown and laid out as the user sees it: the layout runs on the first pass of the event loop, and
// the scroll bar, queued by the range it sets, shows on the next.
void shoot(OrlimWindow& window, const char* name) {
  window.show();
  for (int pass = 0; pass < 2; ++pass) QCoreApplication::processEvents();
  test_support::save_drawn_screen(window, QString::fromLatin1(name));
}

TEST(Screens, TelegramPageTabsAndStatuses) {
  test_support::WindowFixture fixture;
  OrlimWindow& window = fixture.make_window(true, core::Json{{"token", "123456789:AAH4-secret-token-value-for-show"},
                                                             {"owner_id", "1234567890"},
                                                             {"enabled", true},
                                                             {"language", "uk"}});
  window.navigate("telegram");
  struct State {
    const char* name;
    const char* lang;
    const char* tab;
    const char* status;
    const char* user;
    bool notice;  // the last save's notice, else the privacy line
  };
  const State states[] = {
      {"telegram-connect-uk", "uk", "tg_connect", "connected", "quorva_owner_bot", true},
      {"telegram-alerts-ru", "ru", "tg_alerts", "need_start", "quorva_owner_bot", false},
      {"telegram-help-uk", "uk", "tg_help", "retrying", "", false},
      {"telegram-connect-ru", "ru", "tg_connect", "bad_token", "", false},
      {"telegram-alerts-uk", "uk", "tg_alerts", "connecting", "", false},
      {"telegram-help-ru", "ru", "tg_help", "poll_conflict", "quorva_owner_bot", false},
  };
  for (const State& state : states) {
    fixture.bot->current_status = state.status;
    fixture.bot->current_username = state.user;
    window.set_language(state.lang);
    window.tg_tab = state.tab;
    window.tg_notice = state.notice ? window.t("tg_saved").toStdString() : std::string();
    window.render();
    shoot(window, state.name);
  }
  window.tg_tab = "tg_alerts";
  window.render();
  shoot(window, "telegram-alerts-top-ru");  // lays the list out, so its end is known
  QScrollBar* bar = window.frame->findChild<QScrollArea*>()->verticalScrollBar();
  bar->setValue(bar->maximum());
  shoot(window, "telegram-alerts-end-ru");
}

// What a new user sees: the typed token hidden, the switch turned on while the bot connects, then
// the bot's name once it has connected.
TEST(Screens, TelegramPageAsANewUserConnects) {
  telegram_page_test::BotWindow world;
  world.connect_gate.clear();
  OrlimWindow& window = world.make_window();
  telegram_page_test::token_field(window)->setText(QString::fromStdString(telegram_test::kToken));
  telegram_page_test::owner_field(window)->setText(QStringLiteral("1234567890"));
  shoot(window, "telegram-new-typed-uk");

  telegram_page_test::bot_switch(window)->click();
  shoot(window, "telegram-new-connecting-uk");

  world.connect_gate.set();
  ASSERT_TRUE(world.apis[0]->wait_for([&world](const auto&) { return world.bot->status() == "connected"; }));
  QCoreApplication::processEvents();
  window.refresh_telegram_status();  // what the window does on the bot's status event
  shoot(window, "telegram-new-connected-uk");
  EXPECT_EQ(window.telegram_state_label->text(), QStringLiteral("Підключено · @qf_bot"));
}

}  // namespace
}  // namespace gui
