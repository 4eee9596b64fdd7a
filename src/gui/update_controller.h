#pragma once
// The window's update steps: the check, the download of an offer, the install request and the
// installer start, each step on a task thread of its own that reports back only through the
// window's events; the reactions to those events; and the settings page's update card. Every
// method but the tasks runs on the GUI thread; the controller keeps the update state and the
// window reads it through `state()`.
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QString>

#include "core/json.h"
#include "gui/window_services.h"

namespace gui {

class OrlimWindow;
class UpdateClientApi;

// Where the window's updates stand. Read on the GUI thread only.
struct UpdateState {
  std::string stage = "idle";         // "idle", "checking", "downloading" or "installing"
  std::string info;                   // the card's line
  std::optional<core::Json> offer;    // the last check's offer
  std::optional<core::Json> ready;    // a downloaded and verified update
  std::optional<core::Json> pending;  // the update to install once the worker has exited
  bool installer_launching = false;
};

class UpdateController {
 public:
  UpdateController(OrlimWindow& window, const WindowServices& services);
  // Cancels as closing does and joins every task (an installer start runs to its end: its waits
  // are bounded).
  ~UpdateController();
  UpdateController(const UpdateController&) = delete;
  UpdateController& operator=(const UpdateController&) = delete;

  void silent_check();
  void check();
  void download();
  void install_request();
  void start_installer();
  void button_action();
  void refresh_card();
  void on_event(const QString& name, const core::Json& data);
  // The window is closing: cancels the running check's client and the download's client, and
  // from now on no task posts anything (a failure is still recorded).
  void cancel();

  // Tasks not yet joined (a finished one is joined at the next start or at the end).
  std::size_t tasks() const { return tasks_.size(); }

  // What the window and its pages read.
  const UpdateState& state() const { return state_; }
  // For tests that set a stage up; nothing else writes the state.
  UpdateState& edit_state() { return state_; }

 private:
  struct Task {
    std::thread thread;
    std::atomic<bool> done{false};
  };

  // Makes a client on the GUI thread; a failure to make one is handed to the step's task.
  std::shared_ptr<UpdateClientApi> make_client(std::exception_ptr& failure) const;
  // Runs `work` on a new task thread; any failure is recorded under `stage` and posted as
  // "update_error".
  void start_task(std::string stage, std::function<void()> work);
  void join_finished();
  void show_progress(const core::Json& data);
  // Whether this build can check for updates: its public configuration names an update service,
  // or the window was given its update clients.
  bool has_service() const;

  OrlimWindow& window_;
  bool client_given_;
  std::function<std::shared_ptr<UpdateClientApi>()> make_update_client_;
  std::function<void(const core::Json&)> launch_installer_;
  std::shared_ptr<std::atomic<bool>> silenced_ = std::make_shared<std::atomic<bool>>(false);
  EmitFn emit_;  // the window's, until silenced
  std::shared_ptr<UpdateClientApi> check_client_;
  std::shared_ptr<UpdateClientApi> download_client_;  // the client of the last download, cancelled on close
  UpdateState state_;
  std::vector<std::unique_ptr<Task>> tasks_;
};

// The update card's line in a build that names no update service, in `lang`.
QString no_update_service_text(std::string_view lang);

// The progress line of one "update_progress" report, by its stage, in the language of `t`.
QString update_progress_line(const core::Json& data, const std::function<QString(std::string_view)>& t);

}  // namespace gui
