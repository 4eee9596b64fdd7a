// The Telegram page on the real window with the recording bot client: tabs, the typed draft, the
// status line, the notice, the alert switches and the bot link.
#include "gui/telegram_page.h"

#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QGridLayout>
#include <QObject>
#include <QScrollArea>
#include <QUrl>

#include "support/window_fixture.h"
#include "telegram_page_support.h"

namespace gui {
namespace {

using core::Json;
using namespace telegram_page_test;

// Takes the URLs that would go to the browser.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  QList<QUrl> opened;
 public Q_SLOTS:
  void open(const QUrl& url) { opened << url; }
};

class TelegramPageTest : public ::testing::Test {
 protected:
  TelegramPageTest() : window(fixture.make_window()) { window.navigate("telegram"); }

  test_support::WindowFixture fixture;
  OrlimWindow& window;
};

TEST_F(TelegramPageTest, ATabRoundTripKeepsTheTypedTextAndHidesTheTokenAgain) {
  ASSERT_NE(token_field(window), nullptr);
  EXPECT_EQ(token_field(window)->text(), "123:abc");
  EXPECT_EQ(token_field(window)->echoMode(), QLineEdit::Password);
  EXPECT_EQ(token_field(window)->maxLength(), 130);
  EXPECT_EQ(owner_field(window)->maxLength(), 16);
  token_field(window)->setText("999:typed");
  owner_field(window)->setText("77");
  eye_button(window)->click();
  EXPECT_EQ(token_field(window)->echoMode(), QLineEdit::Normal);

  button_with_text(window, window.t("tg_help"))->click();
  EXPECT_EQ(window.tg_tab, "tg_help");
  EXPECT_EQ(token_field(window), nullptr);
  button_with_text(window, window.t("tg_connect"))->click();
  EXPECT_EQ(token_field(window)->text(), "999:typed");
  EXPECT_EQ(owner_field(window)->text(), "77");
  EXPECT_EQ(token_field(window)->echoMode(), QLineEdit::Password);
  EXPECT_EQ(window.tg_draft, (Json{{"token", "999:typed"}, {"owner_id", "77"}}));
  EXPECT_TRUE(fixture.bot->configured.empty());
}

TEST_F(TelegramPageTest, TheSelectedTabIsMarked) {
  button_with_text(window, window.t("tg_alerts"))->click();
  EXPECT_EQ(button_with_text(window, window.t("tg_alerts"))->property("kind"), "selected");
  EXPECT_EQ(button_with_text(window, window.t("tg_connect"))->property("kind"), "normal");
  EXPECT_EQ(button_with_text(window, window.t("tg_help"))->property("kind"), "normal");
}

TEST_F(TelegramPageTest, TheStatusLineNamesTheBotAndTheOpenButtonFollowsTheName) {
  struct Case {
    const char* status;
    const char* user;
    const char* line;
    bool open;
  };
  for (const Case& c : {Case{"connected", "qf_bot", "Підключено · @qf_bot", true},
                        Case{"connecting", "", "Підключаюся до твого бота…", false},
                        Case{"http_502", "", "Помилка служби. Перевір підключення.", false},
                        Case{"poll_conflict", "qf_bot", "Цей бот уже запущений в іншому місці · @qf_bot", true}}) {
    fixture.bot->current_status = c.status;
    fixture.bot->current_username = c.user;
    window.refresh_telegram_status();
    EXPECT_EQ(window.telegram_state_label->text().toStdString(), c.line);
    EXPECT_EQ(window.telegram_open_button->isEnabled(), c.open) << c.status;
  }
}

TEST_F(TelegramPageTest, AStatusChangeOnAnotherPageChangesNothingAndTheNextBuildIsCurrent) {
  QPointer<QLabel> line = window.telegram_state_label;
  const QString before = line->text();
  window.navigate("main");
  fixture.bot->current_status = "connected";
  fixture.bot->current_username = "qf_bot";
  window.refresh_telegram_status();
  ASSERT_TRUE(line);  // still waiting for its deletion
  EXPECT_EQ(line->text(), before);
  window.navigate("telegram");
  EXPECT_EQ(window.telegram_state_label->text(), QStringLiteral("Підключено · @qf_bot"));
}

TEST_F(TelegramPageTest, ANoticeMadeOnAnotherTabShowsOnTheConnectTab) {
  EXPECT_EQ(window.telegram_notice_label->text(), window.t("tg_private"));
  button_with_text(window, window.t("tg_alerts"))->click();
  bot_switch(window)->click();
  EXPECT_TRUE(bot_switch(window)->isChecked());
  ASSERT_EQ(fixture.bot->configured.size(), 1u);
  EXPECT_EQ(fixture.bot->configured[0]["enabled"], true);
  EXPECT_EQ(fixture.bot->configured[0]["token"], "123:abc");
  button_with_text(window, window.t("tg_connect"))->click();
  EXPECT_EQ(window.telegram_notice_label->text(), QStringLiteral("Збережено на цьому комп’ютері."));
}

TEST_F(TelegramPageTest, TheSavedLineGoesOnceAFieldIsEdited) {
  button_with_text(window, window.t("tg_save"))->click();
  ASSERT_EQ(window.telegram_notice_label->text(), QStringLiteral("Збережено на цьому комп’ютері."));
  token_field(window)->setText("123:abd");
  EXPECT_EQ(window.telegram_notice_label->text(),
            QStringLiteral("Токен зашифровано ключем цього користувача. На сервер QUORVA не надсилається."));
  EXPECT_EQ(window.tg_notice, "");
}

TEST_F(TelegramPageTest, SavingWritesTheDraftAndTheLanguageAndKeepsTheStoredSwitch) {
  window.set_language("ru");
  fixture.bot->configured.clear();
  token_field(window)->setText("  555:new ");
  button_with_text(window, window.t("tg_save"))->click();
  ASSERT_EQ(fixture.bot->configured.size(), 1u);
  const Json& saved = fixture.bot->configured[0];
  EXPECT_EQ(saved["token"], "  555:new ");  // as typed: the client normalises
  EXPECT_EQ(saved["owner_id"], "42");
  EXPECT_EQ(saved["language"], "ru");
  EXPECT_EQ(saved["enabled"], false);
  EXPECT_EQ(window.telegram_notice_label->text(), QStringLiteral("Сохранено на этом компьютере."));
  ASSERT_FALSE(fixture.worker->sent.empty());
  EXPECT_EQ(fixture.worker->sent.back(), (Json{{"command", "observe_alerts"}, {"enabled", false}}));
}

TEST_F(TelegramPageTest, NineAlertCardsInFiveRowsWithTheBagAloneInTheLast) {
  button_with_text(window, window.t("tg_alerts"))->click();
  auto* body = named<QWidget>(window, "scrollBody");
  ASSERT_NE(body, nullptr);
  auto* grid = qobject_cast<QGridLayout*>(body->layout());
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->count(), 9);
  EXPECT_EQ(grid->rowCount(), 5);
  EXPECT_EQ(grid->itemAtPosition(4, 0)->widget(), alert_card(window, "tg_bag"));
  EXPECT_EQ(grid->itemAtPosition(4, 1), nullptr);
  EXPECT_EQ(grid->itemAtPosition(0, 1)->widget(), alert_card(window, "tg_loss"));
  EXPECT_EQ(named<QScrollArea>(window, "scrollViewport"), nullptr);
  EXPECT_EQ(body->parentWidget()->objectName(), "scrollViewport");
}

TEST_F(TelegramPageTest, AnAlertSwitchStoresItsKindAloneAndTellsTheWorker) {
  fixture.bot->settings["token"] = "stored:token";
  fixture.bot->settings["enabled"] = true;
  token_field(window)->setText("half");
  button_with_text(window, window.t("tg_alerts"))->click();
  QAbstractButton* loss = card_switch(alert_card(window, "tg_loss"));
  ASSERT_NE(loss, nullptr);
  EXPECT_TRUE(loss->isChecked());  // the normalised default
  loss->click();
  ASSERT_EQ(fixture.bot->configured.size(), 1u);
  const Json& saved = fixture.bot->configured[0];
  EXPECT_EQ(saved["alerts"]["fish_loss"], false);
  EXPECT_EQ(saved["alerts"]["missing_gear"], true);
  EXPECT_EQ(saved["token"], "stored:token");
  EXPECT_EQ(fixture.worker->sent.back(), (Json{{"command", "observe_alerts"}, {"enabled", true}}));
  EXPECT_EQ(window.tg_notice, "");
}

TEST_F(TelegramPageTest, AFailedAlertSaveShowsTheFailureAndTheStoredSwitch) {
  button_with_text(window, window.t("tg_alerts"))->click();
  fixture.bot->refuse = true;  // a failure the settings never promise
  card_switch(alert_card(window, "tg_stuck"))->click();
  run_deferred_deletes();
  EXPECT_TRUE(card_switch(alert_card(window, "tg_stuck"))->isChecked());
  EXPECT_EQ(window.tg_notice, "Не вдалося зберегти дані.");
  EXPECT_TRUE(fixture.worker->sent.empty());
}

TEST_F(TelegramPageTest, TheBotLinkOpensOnlyForAValidName) {
  UrlCatcher catcher;
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
  struct Case {
    const char* user;
    const char* url;
  };
  for (const Case& c :
       {Case{"qf_bot", "https://t.me/qf_bot"}, Case{"", nullptr}, Case{"evil.com/x", nullptr}, Case{"a_b", nullptr}}) {
    catcher.opened.clear();
    fixture.bot->current_username = c.user;
    telegram_page::open_bot(window);
    if (c.url == nullptr) {
      EXPECT_TRUE(catcher.opened.isEmpty()) << c.user;
    } else {
      ASSERT_EQ(catcher.opened.size(), 1);
      EXPECT_EQ(catcher.opened[0], QUrl(QString::fromLatin1(c.url)));
    }
  }
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

TEST_F(TelegramPageTest, ALanguageChangeTranslatesEverythingButTheNotice) {
  button_with_text(window, window.t("tg_save"))->click();
  window.set_language("ru");
  EXPECT_NE(button_with_text(window, QStringLiteral("Подключение")), nullptr);
  EXPECT_NE(button_with_text(window, QStringLiteral("Сохранить")), nullptr);
  EXPECT_NE(label_with_text(window, QStringLiteral("Токен своего бота")), nullptr);
  EXPECT_EQ(window.telegram_state_label->text(), QStringLiteral("Подключение выключено"));
  EXPECT_EQ(window.telegram_notice_label->text(), QStringLiteral("Збережено на цьому комп’ютері."));
}

}  // namespace
}  // namespace gui

#include "telegram_page_test.moc"
