// The alert switches of the Telegram page reach a real worker: the window's real WorkerSession
// runs this executable as its worker, whose engine reports every change of GuiBridge's alert flag.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include "app/worker_session.h"
#include "channel_fake_worker.h"
#include "gui/events.h"
#include "support/window_fixture.h"

namespace {

using core::Json;

constexpr auto kBound = std::chrono::seconds(20);

class TelegramObserve : public ::testing::Test {
 protected:
  TelegramObserve() {
    gui::WindowServices services;
    services.clock = &fixture.clock;
    services.wall = &fixture.wall;
    services.make_worker = [](gui::EmitFn emit) {
      return std::make_unique<app::WorkerSession>(
          [emit](const std::string& event, const Json& data) { emit(event, data); }, app::WorkerSessionLimits{}, [] {});
    };
    services.make_bot = [this](gui::EmitFn) {
      auto made = std::make_unique<test_support::FakeBotClient>(Json{{"enabled", true}});
      bot = made.get();
      return made;
    };
    fixture.window = std::make_unique<gui::OrlimWindow>(std::move(services));
    QObject::connect(window().events, qOverload<const QString&, const Json&>(&gui::Events::event), window().events,
                     [this](const QString& name, const Json& data) {
                       if (name == QStringLiteral("worker_event")) reports.push_back(data.value("message", Json()));
                     });
  }
  ~TelegramObserve() override { fixture.window.reset(); }

  gui::OrlimWindow& window() { return *fixture.window; }

  // Runs the event loop until the worker has sent `count` reports in all (or the bound passes).
  void wait_for_reports(std::size_t count) {
    const auto until = std::chrono::steady_clock::now() + kBound;
    while (reports.size() < count && std::chrono::steady_clock::now() < until) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_GE(reports.size(), count);
  }

  // The switch on the alert card titled by `title_key`.
  QAbstractButton* alert_switch(const char* title_key) {
    for (QLabel* label : window().frame->findChildren<QLabel*>()) {
      if (label->text() != window().t(title_key)) continue;
      for (QAbstractButton* button : label->parentWidget()->findChildren<QAbstractButton*>()) {
        if (button->isCheckable()) return button;
      }
    }
    return nullptr;
  }

  test_support::ScopedEnv no_mode_{channel_test::kModeVariable, std::nullopt};
  test_support::WindowFixture fixture;
  test_support::FakeBotClient* bot = nullptr;
  std::vector<Json> reports;
};

TEST_F(TelegramObserve, TheWorkersAlertFlagFollowsEachSwitchOfThePage) {
  window().sync_telegram_observation();  // no worker yet: nothing to send to, nothing breaks
  const Json script =
      Json::array({Json{{"op", "args"}}, Json{{"op", "follow_alerts"}, {"changes", 3}}, Json{{"op", "wait_stop"}}});
  ASSERT_TRUE(window().worker->start(
      Json{{"line_lock_meters", 3.0}, {"observe_fishing_alerts", true}, {"script", script}}, "keep"));
  wait_for_reports(1);
  EXPECT_EQ(reports[0]["observe_alerts"], true);

  window().navigate("telegram");
  window().tg_tab = "tg_alerts";
  window().render();
  alert_switch("tg_missing")->click();  // the fish-loss alert still wants watching
  alert_switch("tg_loss")->click();
  wait_for_reports(2);
  EXPECT_EQ(reports[1], (Json{{"event", "alerts"}, {"observe", false}}));

  alert_switch("tg_stuck")->click();  // another kind: still nothing to watch
  alert_switch("tg_missing")->click();
  wait_for_reports(3);
  EXPECT_EQ(reports[2], (Json{{"event", "alerts"}, {"observe", true}}));

  window().frame->findChild<QAbstractButton*>(QStringLiteral("telegramEnabled"))->click();
  wait_for_reports(4);
  EXPECT_EQ(reports[3], (Json{{"event", "alerts"}, {"observe", false}}));
  EXPECT_EQ(bot->configured.size(), 5u);
  window().worker->stop("test");
  wait_for_reports(5);
  EXPECT_EQ(reports[4]["event"], "stopped");
}

}  // namespace
