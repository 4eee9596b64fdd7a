#include "gui/gui_main.h"

#include <exception>
#include <memory>

#include <QApplication>
#include <QTimer>

#include "app/profile_store.h"
#include "app/worker_session.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/log.h"
#include "gui/gui_log.h"
#include "gui/orlim_window.h"
#include "gui/window_front.h"
#include "platform/desktop.h"
#include "platform/instance_call.h"
#include "platform/key_state.h"
#include "platform/named_mutex.h"
#include "platform/processes.h"
#include "telegram/local_telegram.h"
#include "update/installer_handover.h"

namespace gui {

namespace {

constexpr char kInstanceLock[] = "Local\\QUORVAFishDesktopGui";
constexpr int kUpdateReadyDelayMs = 250;
constexpr int kStartupCheckDelayMs = 900;

// The application object's arguments must outlive it: one program name, nothing else.
int application_argc = 1;
char application_name[] = "QUORVA_FISH";
char* application_argv[] = {application_name, nullptr};

// The lock for this user's one GUI, or none when another GUI holds it or it cannot be made.
std::unique_ptr<platform::NamedMutex> single_instance(core::Logger& log) {
  std::unique_ptr<platform::NamedMutex> lock;
  try {
    lock = std::make_unique<platform::NamedMutex>(kInstanceLock, app::folder());
  } catch (...) {
    log.warning("single-instance lock unavailable, not starting: %s", {core::describe(std::current_exception())});
    return nullptr;
  }
  return lock->acquired() ? std::move(lock) : nullptr;
}

}  // namespace

int main(const std::string& update_ready_event, const StartupCheck& startup_check) {
  core::Logger& log = core::Logger::root();
  open_gui_log(log);
  std::unique_ptr<QApplication> own_application;
  if (QApplication::instance() == nullptr) {
    own_application = std::make_unique<QApplication>(application_argc, application_argv);
  }
  const std::unique_ptr<platform::NamedMutex> lock = single_instance(log);
  if (!lock) {
    // The running GUI comes back to the front; this start ends as before.
    platform::call_running_instance(kInstanceLock, app::folder());
    return 0;
  }

  const std::unique_ptr<platform::Desktop> desktop = platform::make_desktop();
  const std::unique_ptr<platform::Processes> processes = platform::make_processes();
  const std::unique_ptr<platform::KeyState> key_state = platform::make_key_state();
  WindowServices services;
  services.clock = &core::SteadyClock::instance();
  services.wall = &core::SystemWallClock::instance();
  services.make_worker = [](EmitFn emit) { return std::make_unique<app::WorkerSession>(std::move(emit)); };
  services.make_bot = [](EmitFn emit) {
    return std::make_unique<telegram::LocalTelegram>(
        [emit](const std::string& name, core::Json values) { emit(name, values); }, false,
        telegram::https_api_factory());
  };
  services.log = &log;
  services.desktop = desktop.get();
  services.processes = processes.get();
  services.key_state = key_state.get();

  std::shared_ptr<void> running_check;  // waited for after the window is gone
  auto window = std::make_unique<OrlimWindow>(std::move(services));
  window->show();
  std::unique_ptr<QObject> second_starts = answer_second_starts(*window, desktop.get(), kInstanceLock, log);
  QTimer::singleShot(kStartupCheckDelayMs, window.get(), [&running_check, &startup_check, &log] {
    running_check = startup_check(log);
  });
  QTimer::singleShot(kUpdateReadyDelayMs, window.get(),
                     [update_ready_event] { update::signal_update_ready(update_ready_event); });
  const int result = QApplication::exec();
  second_starts.reset();
  window.reset();
  running_check.reset();
  return result;
}

}  // namespace gui
