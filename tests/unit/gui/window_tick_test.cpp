// The 50 ms tick: the fishing page's live labels, the statistics page's running time and the
// stall notice.
#include <gtest/gtest.h>

#include <QLabel>

#include "app/desktop_stats.h"
#include "gui/running_time.h"
#include "unit/gui/recording_window.h"

namespace gui {
namespace {

TEST(RunningTime, HoursMinutesSecondsWithUncappedHours) {
  struct Case {
    double seconds;
    const char* text;
  };
  for (const Case& c : {Case{0, "00:00:00"}, Case{59.9, "00:00:59"}, Case{3725, "01:02:05"}, Case{360000, "100:00:00"},
                        Case{-5, "00:00:00"}, Case{1e300, "277777777777:46:40"}}) {
    EXPECT_EQ(format_running_time(c.seconds), c.text) << c.seconds;
  }
}

// The fishing page's live labels, made by hand until the page itself lands.
struct LiveLabels {
  explicit LiveLabels(OrlimWindow& window)
      : badge(new QLabel(window.frame)), hint(new QLabel(window.frame)), counts(new QLabel(window.frame)) {
    window.badge = badge;
    window.hint = hint;
    window.counts = counts;
  }
  QLabel* badge;
  QLabel* hint;
  QLabel* counts;
};

TEST(WindowTick, TheHintFollowsStateErrorNoteAndPhase) {
  struct Case {
    const char* state;
    const char* phase;
    bool stale;
    const char* error;
    const char* note;
    const char* hint;
  };
  const Case cases[] = {
      {"active", "reel", true, "", "", "Очікую свіжий кадр гри"},
      {"stopping", "cast", false, "", "", "Готую заброс"},
      {"active", "hook", false, "", "", "Очікую хвилю для підсікання"},
      {"ready", "hook", false, "equipment_error", "", "Заміна зупинилася. Перевір снасті у розділі «Вудка»."},
      {"paused", "hook", false, "engine_error", "note", "Не вдалося запустити риболовлю. Перевір журнал."},
      {"active", "needs_work", false, "", "", ""},
      {"ready", "needs_work", false, "", "<b>bag</b>", "<b>bag</b>"},
      {"active", "rod_work", false, "", "", "Замінюю снасті"},
      {"paused", "hook", false, "", "scene note", "scene note"},
      {"paused", "hook", false, "", "", "Риболовлю призупинено. Натисни бінд у грі."},
      {"ready", "hook", false, "", "scene note", "Натисни свій бінд у грі, щоб почати."},
      {"waiting", "unknown", true, "", "", "Перейди в NG MP — почну автоматично."},
  };
  RecordingFixture fx;
  RecordingWindow& window = fx.make();
  const LiveLabels labels(window);
  for (const Case& c : cases) {
    window.state = c.state;
    window.phase = c.phase;
    window.stale = c.stale;
    window.error = c.error;
    window.equipment_message = c.note;
    window.tick();
    EXPECT_EQ(labels.hint->text().toStdString(), c.hint) << c.state << " " << c.phase;
    EXPECT_EQ(labels.hint->textFormat(), Qt::PlainText);
    EXPECT_EQ(labels.badge->text(), window.t(c.state));
  }
}

TEST(WindowTick, CountsSinceTheProgramStarted) {
  RecordingFixture fx;
  RecordingWindow& window = fx.make();
  const LiveLabels labels(window);
  window.tick();
  EXPECT_EQ(labels.counts->text().toStdString(), "Підсічок 0 · Спіймано 0");
  window.stats->add("attempts", 12);
  window.set_language("ru");
  const LiveLabels again(window);
  window.tick();
  EXPECT_EQ(again.counts->text().toStdString(), "Подсечки 12 · Поймано 0");
}

TEST(WindowTick, NothingIsTouchedWhileClosing) {
  RecordingFixture fx;
  RecordingWindow& window = fx.make();
  const LiveLabels labels(window);
  labels.hint->setText(QStringLiteral("kept"));
  window.closing = true;
  window.tick();
  EXPECT_EQ(labels.hint->text(), QStringLiteral("kept"));
}

TEST(WindowTick, TheRunningTimeOfTheChosenTab) {
  struct Case {
    const char* tab;
    const char* text;
  };
  for (const Case& c : {Case{"session", "01:02:05"}, Case{"total", "100:00:00"}, Case{"trophies", "untouched"}}) {
    RecordingFixture fx;
    fx.make().stats->active(true);  // an earlier program run
    fx.clock.advance(360000 - 3725);
    fx.recording->stats->active(false);
    RecordingWindow& window = fx.make();
    window.stats->active(true);
    fx.clock.advance(3725);
    window.navigate("stats");
    window.stats_tab = c.tab;
    auto* runtime = new QLabel(QStringLiteral("untouched"), window.frame);
    window.runtime_label = runtime;
    window.tick();
    EXPECT_EQ(runtime->text().toStdString(), c.text) << c.tab;
  }
}

TEST(WindowTick, OneStallNoticeAfterFourMinutesWithoutProgress) {
  RecordingFixture fx;
  RecordingWindow& window = fx.make();
  window.toggle();  // waiting from now on
  fx.clock.advance(239.9);
  window.tick();
  EXPECT_TRUE(window.notices.empty());
  fx.clock.advance(0.1);
  window.tick();
  fx.clock.advance(60);
  window.tick();
  EXPECT_EQ(window.notices, (std::vector<std::string>{"stuck 4"}));

  window.emit("worker_event", core::Json{{"message", {{"event", "phase"}, {"phase", "hook"}}}});
  window.emit("worker_event", core::Json{{"message", {{"event", "state"}, {"state", "active"}}}});
  fx.clock.advance(300);
  window.tick();
  EXPECT_EQ(window.notices, (std::vector<std::string>{"stuck 4", "stuck 5"}));
}

TEST(WindowTick, NoStallNoticeOutsideARun) {
  for (const char* state : {"paused", "ready", "stopping"}) {
    RecordingFixture fx;
    RecordingWindow& window = fx.make();
    window.toggle();
    window.state = state;
    fx.clock.advance(1000);
    window.tick();
    EXPECT_TRUE(window.notices.empty()) << state;
  }
  RecordingFixture fx;
  RecordingWindow& window = fx.make();
  window.toggle();
  fx.worker->is_running = false;  // the state still says "waiting"
  fx.clock.advance(1000);
  window.tick();
  EXPECT_TRUE(window.notices.empty());
}

}  // namespace
}  // namespace gui
