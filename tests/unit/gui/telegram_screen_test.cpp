// The Telegram page's states for review: connected with the bot's name, the alerts in Russian and
// the help in Ukrainian, written to <build>/screens/telegram-*.png.
#include <gtest/gtest.h>

#include <string>

#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>

#include "support/save_screen.h"
#include "support/window_fixture.h"

namespace gui {
namespace {

// Shown and laid out as the user sees it: the layout runs on the first pass of the event loop, and
// the scroll bar, queued by the range it sets, shows on the next.
void shoot(OrlimWindow& window, const char* name) {
  window.show();
  for (int pass = 0; pass < 2; ++pass) QCoreApplication::processEvents();
  test_support::save_screen(window, QString::fromLatin1(name));
  EXPECT_FALSE(test_support::one_colour(window.grab().toImage())) << name;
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

}  // namespace
}  // namespace gui
