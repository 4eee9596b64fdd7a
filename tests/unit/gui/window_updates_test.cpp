#include <gtest/gtest.h>

#include <filesystem>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "fake_update_client.h"
#include "gui/events.h"
#include "gui/orlim_window.h"
#include "gui/update_controller.h"
#include "support/window_fixture.h"
#include "update/update_texts.h"

namespace gui {
namespace {

using gui_test::Json;
using gui_test::UpdateScript;

constexpr double kMiB = 1048576.0;

// The window over fakes; the window's own dispatch hands the update events to the update handler,
// and the test records every event name.
class WindowUpdatesTest : public ::testing::Test {
 protected:
  OrlimWindow& make() {
    gui_test::use_script(fixture, script);
    OrlimWindow& window = fixture.make_window(false);
    QObject::connect(window.events, qOverload<const QString&, const core::Json&>(&Events::event), &window,
                     [this](const QString& name, const core::Json&) { events.push_back(name.toStdString()); });
    return window;
  }

  // Delivers queued events until `done` holds (task threads post from their own threads).
  bool deliver_until(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
  }
  bool saw(const std::string& name) const { return std::find(events.begin(), events.end(), name) != events.end(); }

  // Puts a stand-in of the settings page's update card on the window.
  void show_card(OrlimWindow& window) {
    window.page = "settings";
    auto* scroll = new QScrollArea(&window);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    window.update_label = new QLabel(content);
    window.update_button = new QPushButton(content);
    layout->addWidget(window.update_label);
    layout->addWidget(window.update_button);
    scroll->setWidget(content);
    window.settings_scroll = scroll;
  }

  UpdateScript script;
  test_support::WindowFixture fixture;
  std::vector<std::string> events;
};

const Json kOffer{{"key_id", "k1"}, {"payload", "offer"}, {"signature", "s"}};
const Json kPending{{"envelope", kOffer}, {"file", "/tmp/QUORVA_FISH-1805"}};

struct Reaction {
  const char* name;
  std::string state_before;
  bool ready_before;
  const char* event;
  Json data;
  std::string state_after;
  std::string info_after;
  bool offer_after;
  bool ready_after;
};

Json progress(const std::string& stage, double received, double total) {
  return Json{{"stage", stage}, {"received", received}, {"total", total}};
}

TEST_F(WindowUpdatesTest, ReactionsToTheUpdateEvents) {
  const std::vector<Reaction> rows = {
      {"an offer starts the download", "checking", false, "update_result", Json{{"offer", kOffer}}, "downloading",
       "Завантажую перевірене оновлення…", true, false},
      {"an offer while one is ready", "checking", true, "update_result", Json{{"offer", kOffer}}, "idle",
       "Доступна нова версія", true, true},
      {"no newer build", "checking", false, "update_result", Json{{"offer", nullptr}}, "idle",
       "У тебе актуальна версія.", false, false},
      {"an error keeps the update ready", "installing", true, "update_error", Json{{"code", "network_timeout"}}, "idle",
       update::update_error_text("network_timeout", "uk"), false, true},
      {"an error without a code", "checking", false, "update_error", Json::object(), "idle",
       update::update_error_text("update_failed", "uk"), false, false},
      {"progress line", "downloading", false, "update_progress", progress("download", 1258291, 3 * kMiB), "downloading",
       "Завантаження 40% · 1.2/3.0 MB", false, false},
      {"12.5 % rounds to even", "downloading", false, "update_progress", progress("download", 125, 1000), "downloading",
       "Завантаження 12% · 0.0/0.0 MB", false, false},
      {"13.5 % rounds to even", "downloading", false, "update_progress", progress("download", 135, 1000), "downloading",
       "Завантаження 14% · 0.0/0.0 MB", false, false},
      {"total 0 counts as 1", "downloading", false, "update_progress", progress("download", 2, 0), "downloading",
       "Завантаження 200% · 0.0/0.0 MB", false, false},
      {"retry", "downloading", false, "update_progress",
       Json{{"stage", "retry"}, {"received", 40}, {"total", 100}, {"attempt", 2}}, "downloading",
       "Повторюю завантаження 2/5 · 40%", false, false},
      {"retry without attempt", "downloading", false, "update_progress", progress("retry", 0, 100), "downloading",
       "Повторюю завантаження 1/5 · 0%", false, false},
      {"verify", "downloading", false, "update_progress", progress("verify", 100, 100), "downloading",
       "Перевіряю завантажений файл…", false, false},
      {"progress outside a download", "idle", false, "update_progress", progress("download", 1, 2), "idle", "before",
       false, false},
      {"downloaded", "downloading", false, "update_downloaded", Json{{"pending", kPending}}, "idle",
       "Оновлення завантажено й перевірено", false, true},
  };
  for (const Reaction& row : rows) {
    SCOPED_TRACE(row.name);
    OrlimWindow& window = make();
    UpdateState& updates = window.update_controller->edit_state();
    updates.stage = row.state_before;
    updates.info = "before";
    if (row.ready_before) updates.ready = kPending;
    updates.pending = kPending;
    updates.installer_launching = true;
    window.on_update_event(row.event, row.data);
    EXPECT_EQ(updates.stage, row.state_after);
    EXPECT_EQ(updates.info, row.info_after);
    EXPECT_EQ(updates.offer.has_value(), row.offer_after);
    EXPECT_EQ(updates.ready.has_value(), row.ready_after);
    if (std::string(row.event) == "update_error") {
      EXPECT_FALSE(updates.pending);
      EXPECT_FALSE(updates.installer_launching);
    }
    fixture.window.reset();
  }
}

TEST_F(WindowUpdatesTest, ADownloadedUpdateShowsTheHeaderInstallButtonAndInstallReadyCloses) {
  OrlimWindow& window = make();
  UpdateState& updates = window.update_controller->edit_state();
  window.show();
  updates.stage = "downloading";
  window.on_update_event("update_downloaded", Json{{"pending", kPending}});
  bool install_shown = false;
  for (QPushButton* button : window.frame->findChildren<QPushButton*>())
    install_shown |= button->text() == "Встановити";
  EXPECT_TRUE(install_shown);
  window.on_update_event("update_install_ready", Json::object());
  EXPECT_FALSE(window.isVisible());
}

struct CardRow {
  const char* name;
  std::string state;
  std::string info;
  bool offer;
  bool ready;
  bool label_visible;
  QString button_text;
  bool enabled;
};

TEST_F(WindowUpdatesTest, TheSettingsCardShowsTheState) {
  const std::vector<CardRow> rows = {
      {"before the first check", "idle", "", false, false, false, "Перевірити оновлення", true},
      {"checking", "checking", "Перевіряю оновлення…", false, false, true, "Перевіряю оновлення…", false},
      {"up to date", "idle", "У тебе актуальна версія.", false, false, true, "Перевірити оновлення", true},
      {"downloading", "downloading", "Завантаження 40% · 1.2/3.0 MB", true, false, true,
       "Завантаження 40% · 1.2/3.0 MB", false},
      {"ready", "idle", "Оновлення завантажено й перевірено", true, true, true, "Встановити", true},
      {"installing", "installing", "Встановлюю оновлення…", true, true, true, "Встановлюю оновлення…", false},
      {"an error with an offer known", "idle", "fault", true, false, true, "Доступна нова версія", true},
  };
  OrlimWindow& window = make();
  UpdateState& updates = window.update_controller->edit_state();
  show_card(window);
  for (const CardRow& row : rows) {
    SCOPED_TRACE(row.name);
    updates.stage = row.state;
    updates.info = row.info;
    updates.offer = row.offer ? std::optional<Json>(kOffer) : std::nullopt;
    updates.ready = row.ready ? std::optional<Json>(kPending) : std::nullopt;
    window.refresh_update_ui();
    EXPECT_EQ(window.update_label->isVisibleTo(&window), row.label_visible);
    EXPECT_EQ(window.update_label->text(), QString::fromStdString(row.info));
    EXPECT_EQ(window.update_button->text(), row.button_text);
    EXPECT_EQ(window.update_button->isEnabled(), row.enabled);
  }
  window.page = "main";
  updates.stage = "checking";
  window.refresh_update_ui();
  EXPECT_EQ(window.update_button->text(), "Доступна нова версія") << "another page leaves the card alone";
}

TEST_F(WindowUpdatesTest, TheUpdateButtonChecksDownloadsOrInstalls) {
  struct Branch {
    const char* name;
    bool offer;
    bool ready;
    std::string state_at_once;
    std::string step;
  };
  for (const Branch& branch : std::vector<Branch>{{"nothing known", false, false, "checking", "check"},
                                                  {"an offer", true, false, "downloading", "download"},
                                                  {"an update ready", true, true, "installing", "install"}}) {
    SCOPED_TRACE(branch.name);
    script.calls.clear();
    OrlimWindow& window = make();
    UpdateState& updates = window.update_controller->edit_state();
    if (branch.offer) updates.offer = kOffer;
    if (branch.ready) updates.ready = kPending;
    window.update_action();
    EXPECT_EQ(updates.stage, branch.state_at_once);
    ASSERT_TRUE(deliver_until([&] { return !script.call_list().empty() && script.running == 0; }));
    EXPECT_EQ(script.call_list(), std::vector<std::string>{branch.step});
    fixture.window.reset();
  }
}

TEST_F(WindowUpdatesTest, ACheckFindingAnOfferDownloadsItButNeverInstalls) {
  script.offer = kOffer;
  script.progress = {progress("download", 1, 2)};
  OrlimWindow& window = make();
  UpdateState& updates = window.update_controller->edit_state();
  window.check_updates();
  ASSERT_TRUE(deliver_until([&] { return updates.ready.has_value(); }));
  EXPECT_EQ(updates.stage, "idle");
  EXPECT_EQ(*updates.ready, script.pending);
  EXPECT_TRUE(saw("update_progress"));
  EXPECT_EQ(script.call_list(), (std::vector<std::string>{"check", "download"}));
}

TEST_F(WindowUpdatesTest, InstallingWhileFishingWaitsForTheWorkerToExit) {
  OrlimWindow& window = make();
  UpdateState& updates = window.update_controller->edit_state();
  fixture.worker->is_running = true;
  window.want_running = true;
  updates.ready = kPending;
  window.apply_update();
  window.apply_update();  // a second press while installing does nothing
  EXPECT_EQ(fixture.worker->calls, std::vector<std::string>{"stop:update"});
  EXPECT_FALSE(window.want_running);
  EXPECT_EQ(updates.stage, "installing");
  EXPECT_EQ(window.update_controller->tasks(), 0u) << "no installer before the worker exits";

  fixture.worker->is_running = false;
  window.finish_update();  // what the worker's exit does while an installation waits
  window.finish_update();  // one installer start per request
  ASSERT_TRUE(deliver_until([&] { return saw("update_install_ready"); }));
  EXPECT_EQ(script.call_list(), std::vector<std::string>{"install"});
  EXPECT_EQ(script.installed.at(0), kPending);
}

// The update client writes every failure of its check to the update log itself; the window adds
// no second record of it.
TEST_F(WindowUpdatesTest, AFailedCheckLeavesNoSecondRecord) {
  script.fail_code = "network_timeout";
  OrlimWindow& window = make();
  UpdateState& updates = window.update_controller->edit_state();
  window.check_updates();
  ASSERT_TRUE(deliver_until([&] { return saw("update_error"); }));
  EXPECT_EQ(updates.info, update::update_error_text("network_timeout", "uk"));
  const std::filesystem::path log = fixture.data_folder() / "update.log";
  EXPECT_FALSE(std::filesystem::exists(log) && std::filesystem::file_size(log) > 0) << "the fake client records nothing";
}

TEST_F(WindowUpdatesTest, AnInstallerThatFailsLeavesTheUpdateReadyForAnotherTry) {
  script.install_fail_code = "installer_2";
  OrlimWindow& window = make();
  UpdateState& updates = window.update_controller->edit_state();
  updates.ready = kPending;
  window.apply_update();  // no worker runs: the installer starts at once
  ASSERT_TRUE(deliver_until([&] { return saw("update_error"); }));
  EXPECT_EQ(updates.stage, "idle");
  EXPECT_TRUE(updates.ready);
  EXPECT_FALSE(updates.pending);
  EXPECT_FALSE(updates.installer_launching);
  EXPECT_EQ(updates.info, update::update_error_text("installer_2", "uk"));

  script.install_fail_code.clear();
  window.update_action();
  ASSERT_TRUE(deliver_until([&] { return saw("update_install_ready"); }));
  EXPECT_EQ(script.call_list(), (std::vector<std::string>{"install", "install"}));
}

TEST_F(WindowUpdatesTest, CancelEndsARunningCheckOrDownloadAndPostsNothingMore) {
  script.hold = true;
  for (const bool download : {false, true}) {
    SCOPED_TRACE(download ? "download" : "check");
    events.clear();
    script.cancels = 0;
    OrlimWindow& window = make();
    UpdateState& updates = window.update_controller->edit_state();
    updates.offer = kOffer;
    download ? window.install_update() : window.check_updates();
    ASSERT_TRUE(deliver_until([&] { return script.running == 1; }));
    window.cancel_update();
    EXPECT_EQ(script.cancels, 1);
    ASSERT_TRUE(deliver_until([&] { return script.running == 0; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(events.empty()) << "a closing window is told nothing";
    fixture.window.reset();
  }
}

TEST_F(WindowUpdatesTest, DestroyingTheWindowEndsAndJoinsItsTasks) {
  script.hold = true;
  OrlimWindow& window = make();
  window.check_updates();
  ASSERT_TRUE(deliver_until([&] { return script.running == 1; }));
  fixture.window.reset();
  EXPECT_EQ(script.running, 0);
  EXPECT_EQ(script.cancels, 1);
}

TEST_F(WindowUpdatesTest, NoSilentCheckWithoutAServiceAddress) {
  // The build folder's public configuration names no "api_url".
  OrlimWindow& window = make();
  UpdateState& updates = window.update_controller->edit_state();
  window.silent_update_check();
  EXPECT_EQ(updates.stage, "idle");
  EXPECT_TRUE(script.call_list().empty());
}

}  // namespace
}  // namespace gui
