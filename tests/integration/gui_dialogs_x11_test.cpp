// Every dialog of the main window answers real X input as a user gives it, with and without a
// window manager: each is opened by a click on its button, and a click on its close button or the
// Escape key closes it within a second. Window managers differ in how they hand the focus between
// a frameless window and its dialogs, so the program runs once per manager (none, matchbox,
// openbox; `--manager=<name>`), each time on a fresh Xvfb where the manager runs before the
// application starts, as on a desktop.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

#include "gui/orlim_window.h"
#include "gui/window_constants.h"
#include "gui/update_client_api.h"
#include "integration/gui_x11_support.h"
#include "support/test_env.h"

#include <X11/keysym.h>

namespace {

using gui_x11::run_until;
using gui_x11::WindowManager;
using gui_x11::XClient;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Ends the window manager should the GUI thread stop answering (a dialog spinning in a focus fight
// runs no timer), so that a fault fails the test instead of hanging it.
class Watchdog {
 public:
  Watchdog(long manager_pid, double seconds)
      : thread_([this, manager_pid, seconds] {
          std::unique_lock hold(lock_);
          if (!wake_.wait_for(hold, std::chrono::duration<double>(seconds), [this] { return done_; }) &&
              manager_pid > 0) {
            ::kill(static_cast<pid_t>(manager_pid), SIGKILL);
          }
        }) {}
  ~Watchdog() {
    {
      const std::lock_guard hold(lock_);
      done_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

 private:
  std::mutex lock_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;
};

// The screen point at the centre of `widget`, from where the server has its top-level window: a
// manager may place a dialog after Qt last heard of its position.
QPoint centre_of(const gui_x11::RealWindow& fx, const QWidget* widget) {
  const QWidget* top = widget->window();
  const QPoint inside = widget->mapTo(top, widget->rect().center());
  const std::optional<platform::Box> box = fx.platform_.desktop->client_box(top->winId());
  return box ? QPoint(box->left, box->top) + inside : widget->mapToGlobal(widget->rect().center());
}

// What one modal run did: whether its dialog came up in front with the keyboard, which widget had
// the focus then, and how long after the closing input it was gone (negative: it never went).
struct ModalRun {
  bool active = false;
  QString focus_name;
  double close_seconds = -1.0;
};

// Opens a dialog with a real click on `opener`, waits until the window's modal slot holds it shown
// and active, hands it to `close` (real X input) and measures how long it takes to close.
ModalRun run_dialog(gui_x11::RealWindow& fx, XClient& x, long manager_pid, QWidget* opener,
                    const std::function<void(QDialog&)>& close) {
  gui::OrlimWindow& window = *fx.window;
  ModalRun run;
  enum class Phase { waiting, closing, done } phase = Phase::waiting;
  const Clock::time_point opened = Clock::now();
  Clock::time_point acted;
  QTimer driver;
  driver.setInterval(5);
  QObject::connect(&driver, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QDialog*>(window.capture.data());
    if (phase == Phase::waiting) {
      if (dialog != nullptr && dialog->isVisible() && QApplication::activeWindow() == dialog) {
        run.active = true;
        if (QWidget* focus = QApplication::focusWidget()) run.focus_name = focus->objectName();
        phase = Phase::closing;
        acted = Clock::now();
        close(*dialog);
      } else if (seconds_since(opened) > 5.0) {
        if (dialog != nullptr) dialog->reject();
        phase = Phase::done;
      }
      return;
    }
    if (phase != Phase::closing) return;
    if (dialog == nullptr || !dialog->isVisible()) {
      run.close_seconds = seconds_since(acted);
      phase = Phase::done;
    } else if (seconds_since(acted) > 5.0) {
      dialog->reject();
      phase = Phase::done;
    }
  });
  driver.start();
  const Watchdog watchdog(manager_pid, 15.0);
  x.click(centre_of(fx, opener).x(), centre_of(fx, opener).y());
  run_until([&] { return phase == Phase::done && !window.capture; }, 20.0);
  return run;
}

QPushButton* button_in(QWidget& parent, const std::function<bool(QPushButton*)>& wanted) {
  for (QPushButton* button : parent.findChildren<QPushButton*>()) {
    if (button->isVisible() && wanted(button)) return button;
  }
  return nullptr;
}

class NoUpdate final : public gui::UpdateClientApi {
 public:
  std::optional<core::Json> check() override { return std::nullopt; }
  core::Json download(const core::Json&, const Progress&) override { return core::Json::object(); }
  void cancel() override {}
};

WindowManager* g_manager = nullptr;

class DialogsOnX11 : public testing::Test {
 protected:
  void SetUp() override {
    fx_ = std::make_unique<gui_x11::RealWindow>();
    fx_->make_update_client = [] { return std::make_shared<NoUpdate>(); };
    window_ = &fx_->make_shown();
    window_->activateWindow();
    run_until([&] { return window_->isActiveWindow(); }, 5.0);
  }
  void TearDown() override { fx_.reset(); }

  // Shows `page`, waits until its widgets are laid out and returns the window.
  gui::OrlimWindow& show_page(const std::string& page) {
    window_->navigate(page);
    run_until([] { return false; }, 0.2);
    return *window_;
  }

  // Opens the dialog behind `opener` twice: closed once by a click on the button `closer` picks,
  // once by Escape; each within a second.
  void check_dialog(const std::function<QWidget*()>& opener, const std::function<QPushButton*(QDialog&)>& closer,
                    const QString& wanted_focus = {}) {
    XClient x;
    for (bool by_click : {true, false}) {
      SCOPED_TRACE(by_click ? "click" : "Escape");
      QWidget* open = opener();
      ASSERT_NE(open, nullptr);
      bool found_closer = true;
      const ModalRun run = run_dialog(*fx_, x, g_manager->pid(), open, [&](QDialog& dialog) {
        if (!by_click) return x.tap(XK_Escape);
        QPushButton* target = closer(dialog);
        found_closer = target != nullptr;
        if (target != nullptr) x.click(centre_of(*fx_, target).x(), centre_of(*fx_, target).y());
      });
      EXPECT_TRUE(run.active) << "the dialog never came up active";
      EXPECT_TRUE(found_closer);
      if (!wanted_focus.isEmpty()) {
        EXPECT_EQ(run.focus_name, wanted_focus);
      }
      EXPECT_GE(run.close_seconds, 0.0) << "the dialog did not close";
      EXPECT_LT(run.close_seconds, 1.0);
      EXPECT_EQ(window_->capture, nullptr);
      run_until([] { return false; }, 0.1);
    }
  }

  std::unique_ptr<gui_x11::RealWindow> fx_;
  gui::OrlimWindow* window_ = nullptr;
};

TEST_F(DialogsOnX11, HotkeyCaptureClosesByItsCancelButtonAndByEscape) {
  gui::OrlimWindow& window = show_page("settings");
  check_dialog([&] { return button_in(window, [](QPushButton* b) { return b->text() == QStringLiteral("Z"); }); },
               [&](QDialog& dialog) {
                 return button_in(dialog, [&](QPushButton* b) { return b->text() == window.t("cancel"); });
               });
  EXPECT_EQ(window.hotkey, (core::Json{{"label", "Z"}, {"keys", {90}}}));
}

TEST_F(DialogsOnX11, RodHelpClosesByItsCloseButtonAndByEscape) {
  gui::OrlimWindow& window = show_page("rod");
  check_dialog(
      [&] {
        return button_in(window, [](QPushButton* b) { return b->toolTip().startsWith(QStringLiteral("Як це")); });
      },
      [&](QDialog& dialog) {
        return button_in(dialog, [&](QPushButton* b) { return b->text() == window.t("close"); });
      });
}

TEST_F(DialogsOnX11, EquipmentPickerOpensOnItsSearchAndClosesByItsCloseButtonAndByEscape) {
  gui::OrlimWindow& window = show_page("rod");
  check_dialog(
      [&] {
        return button_in(window, [](QPushButton* b) { return b->objectName() == QStringLiteral("choose_reel"); });
      },
      [](QDialog& dialog) {
        return button_in(dialog, [](QPushButton* b) { return b->property("kind").toString() == "chrome"; });
      },
      QStringLiteral("equipmentSearch"));
}

// A click on a text field of the window gives it the keys, also while another program's window
// (here the test's own) had the keyboard focus before.
TEST_F(DialogsOnX11, AClickedTextFieldTakesTheKeys) {
  gui::OrlimWindow& window = show_page("telegram");
  auto* field = window.findChild<QLineEdit*>(QStringLiteral("personalTelegramId"));
  ASSERT_NE(field, nullptr);
  field->clear();
  const x11_test::PlainWindow other(gui_x11::display_name(), 900, 0, 300, 200);
  x11_test::set_focus(gui_x11::display_name(), other.id());
  XClient x;
  ASSERT_TRUE(run_until([&] { return x.input_focus() == other.id() && !window.isActiveWindow(); }, 5.0));
  x.click(centre_of(*fx_, field).x(), centre_of(*fx_, field).y());
  ASSERT_TRUE(run_until([&] { return field->hasFocus(); }, 5.0));
  x.tap(XK_7);
  EXPECT_TRUE(run_until([&] { return field->text() == QStringLiteral("7"); }, 5.0)) << field->text().toStdString();
}

TEST_F(DialogsOnX11, UpdateCardButtonAnswersAClick) {
  gui::OrlimWindow& window = show_page("settings");
  ASSERT_TRUE(window.update_button && window.settings_scroll);
  window.settings_scroll->ensureWidgetVisible(window.update_button);
  run_until([] { return false; }, 0.2);
  XClient x;
  const QPoint target = centre_of(*fx_, window.update_button);
  const Clock::time_point clicked = Clock::now();
  x.click(target.x(), target.y());
  ASSERT_TRUE(run_until([&] { return window.update_label && window.update_label->text() == window.t("up_to_date"); },
                        5.0));
  EXPECT_LT(seconds_since(clicked), 1.0);
}

}  // namespace


// The program as a user starts it: a second start while the first window is minimised and covered
// brings that window back (mapped, on top, with the keyboard focus) and ends with status 0.
TEST(SecondStart, BringsTheMinimisedWindowBackAndEnds) {
  const test_support::TempFolder home("qf_second_start");
  std::filesystem::create_directories(home.path() / "run");
  const std::string title = std::string("QUORVA FISH • ") + gui::VERSION;
  XClient x;
  gui_x11::GuiProcess first(home.path());
  std::vector<unsigned long> windows;
  ASSERT_TRUE(test_support::wait_until([&] { return (windows = x.windows_titled(title)).size() == 1; }, 20.0));
  const unsigned long window = windows.front();
  x.iconify(window);
  if (g_manager->pid() != 0) {
    EXPECT_TRUE(test_support::wait_until([&] { return !x.viewable(window); }, 5.0)) << "not minimised";
  }
  const x11_test::PlainWindow cover(gui_x11::display_name(), 0, 0, 1280, 800);
  x11_test::set_focus(gui_x11::display_name(), cover.id());
  ASSERT_TRUE(test_support::wait_until([&] { return x.viewable(cover.id()) && x.input_focus() == cover.id(); }, 5.0));

  gui_x11::GuiProcess second(home.path());
  EXPECT_EQ(second.process->wait_exit(20.0), std::optional<int>(0));
  EXPECT_TRUE(test_support::wait_until(
      [&] { return x.viewable(window) && x.stacked_above(window, cover.id()) && x.input_focus() == window; }, 5.0))
      << "viewable " << x.viewable(window) << ", on top " << x.stacked_above(window, cover.id()) << ", focus "
      << x.input_focus() << " (window " << window << ")";
  EXPECT_EQ(x.windows_titled(title).size(), 1u);
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  std::string manager = "none";
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.rfind("--manager=", 0) == 0) manager = argument.substr(10);
  }
  if (test_support::XvfbDisplay::program().empty() || !WindowManager::installed(manager)) {
    if (test_support::XvfbDisplay::required()) return 1;
    std::fprintf(stderr, "Xvfb or %s is not installed: skipped\n", manager.c_str());
    return 0;
  }
  test_support::XvfbDisplay xvfb(1280, 800);
  gui_x11::set_display(xvfb.name());
  ::setenv("DISPLAY", xvfb.name().c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  WindowManager running(manager);
  g_manager = &running;
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}

