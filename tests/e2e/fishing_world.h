#pragma once
// One fishing world for an end-to-end run: a private Xvfb, the simulated game in play mode with
// the input focus, and the GUI's end of the worker channel (the real WorkerSession), which starts
// this same program as the worker. The worker finds the game window, captures it, recognises it
// and drives it with XTest; the game judges every cycle in its own log.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/json.h"
#include "core/threads.h"
#include "game_log.h"
#include "support/test_env.h"
#include "support/xvfb.h"

namespace app {
class WorkerSession;
}

namespace e2e {

struct WorldOptions {
  int width = 1920;  // client size of the game window, which sits at (0, 0)
  int height = 1080;
  std::uint64_t seed = 1;
  double noise = 3.0;  // Gaussian noise per channel, fresh every frame
  int jitter_ms = 8;   // each game frame is shown 0..jitter_ms late
  int distractors = 12;
  double line_lock_meters = 1.5;
  std::string fish_action = "keep";
  std::filesystem::path screenshots;        // the game saves the first frame of each state here
  std::vector<std::string> game_arguments;  // further options of the game
  bool window_manager = false;              // under a window manager (matchbox) on a screen of the client size
};

class FishingWorld {
 public:
  using GuiEvent = std::pair<std::string, core::Json>;

  // Starts the display and the game and waits until the game is shown with the focus and the
  // pointer over it. Throws std::runtime_error when either does not come up.
  explicit FishingWorld(WorldOptions options);
  // Ends the worker (if it still runs), the game and the display.
  ~FishingWorld();
  FishingWorld(const FishingWorld&) = delete;
  FishingWorld& operator=(const FishingWorld&) = delete;

  // Starts the worker run with the product's engine defaults, the line lock at the world's length.
  void start_worker();
  // Starts the worker run with the given run configuration, as the window sends it.
  void start_worker(const core::Json& config);
  // Asks the worker to stop, as the GUI's stop hotkey does.
  void stop_worker();
  // Sends `signal` to the running worker (this process's child started with "--worker"); false
  // when there is none.
  bool signal_worker(int signal) const;

  // Handles the GUI events and game log lines that arrive until `done` holds or `timeout_seconds`
  // pass; gives whether `done` held.
  bool run_until(const std::function<bool()>& done, double timeout_seconds);

  // The worker's events ("worker_event" messages) in arrival order, and their names.
  const std::vector<core::Json>& worker_events() const { return worker_events_; }
  // When each worker event reached the test: monotonic seconds, the clock of the game's log.
  const std::vector<double>& worker_event_times() const { return worker_event_times_; }
  std::vector<std::string> worker_event_names() const;
  bool saw_worker_event(const std::string& name) const;
  // {"code", "requested"} of "worker_exit" once the worker has been reaped.
  const std::optional<core::Json>& worker_exit() const { return worker_exit_; }
  // Seconds from the worker's "stopped" to its exit, once both reached the test.
  std::optional<double> exit_after_stopped() const;
  // Every other GUI event ("worker_error").
  const std::vector<GuiEvent>& other_gui_events() const { return other_events_; }

  GameLog& game() { return game_log_; }
  const GameLog& game() const { return game_log_; }
  const std::string& display() const { return xvfb_.name(); }
  const std::filesystem::path& data_folder() const { return data_folder_; }
  unsigned long game_window() const { return game_window_; }
  const WorldOptions& options() const { return options_; }

 private:
  void take_gui_event(GuiEvent event);

  WorldOptions options_;
  test_support::TempFolder root_{"qf_e2e"};
  std::filesystem::path data_folder_;
  test_support::XvfbDisplay xvfb_;
  test_support::ScopedEnv display_env_;
  test_support::ScopedEnv data_env_;
  test_support::ScopedEnv runtime_env_;
  GameLog game_log_;
  std::unique_ptr<test_support::ChildProcess> manager_;
  std::unique_ptr<test_support::ChildProcess> game_;
  unsigned long game_window_ = 0;
  core::BlockingQueue<GuiEvent> gui_events_;
  std::unique_ptr<app::WorkerSession> session_;
  std::vector<core::Json> worker_events_;
  std::vector<double> worker_event_times_;
  std::vector<GuiEvent> other_events_;
  std::optional<core::Json> worker_exit_;
  double worker_exit_time_ = 0.0;
};

}  // namespace e2e
