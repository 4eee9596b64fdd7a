#pragma once
// The GUI end of the worker channel. For every run it listens on 127.0.0.1, starts this program
// again with "--worker", proves the worker by its token, sends the run, turns every event line
// into the GUI event "worker_event", carries commands to the worker, stops it on request (a
// watchdog terminates a worker that does not end) and reaps it ("worker_exit").
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/worker_control.h"
#include "app/worker_input_release.h"
#include "core/json_fwd.h"

namespace platform {
class LoopbackListener;
class Process;
class Socket;
}  // namespace platform

namespace app {

class LineReader;

// Longest hello line read (cut there) and longest event line accepted, line ends included.
inline constexpr std::size_t kHelloLineLimit = 4096;
inline constexpr std::size_t kEventLineLimit = 65536;

// Time limits of one run, in seconds.
struct WorkerSessionLimits {
  double handshake_seconds = 25.0;     // from the reader's start to a good hello line
  double accept_wait_seconds = 0.2;    // longest single wait while the handshake runs
  double hello_receive_seconds = 2.0;  // for the whole hello line of one connection
  double exit_wait_seconds = 3.0;      // after the channel has ended, then the worker is terminated
  double stop_watchdog_seconds = 5.0;  // after a stop, then the worker is terminated
};

class WorkerSession final : public WorkerControl {
 public:
  // Posts one GUI event: "worker_event" {"message"}, "worker_error" {"code": "engine_error"} or
  // "worker_exit" {"code", "requested"}. Called from the session's reader thread (and from the
  // caller of start when the process cannot be created); it must hand the event on (for example
  // queue it to the GUI thread) and must not call back into the session synchronously.
  using Emit = std::function<void(const std::string& event, const core::Json& data)>;
  // Lets go of the input a worker may hold; called on the reader thread, once, before the
  // "worker_exit" of a worker that ended without releasing it: killed by a signal (status
  // 128 + n) or terminated by this session.
  using ReleaseInput = std::function<void()>;

  explicit WorkerSession(Emit emit, WorkerSessionLimits limits = {},
                         ReleaseInput release_input = release_worker_input_on_display);
  WorkerSession(const WorkerSession&) = delete;
  WorkerSession& operator=(const WorkerSession&) = delete;
  // Terminates a worker that still runs and joins the session's threads; posts nothing more.
  ~WorkerSession() override;

  // True from a successful start until the reader has reaped that worker.
  bool running() const override;

  // Starts one run: false while a worker is present; false after posting "worker_error" when the
  // process cannot be created; true once the worker and the reader run. A failure to listen or
  // to find the program file reaches the caller (no worker, no event).
  bool start(const core::Json& config, const std::string& fish_action) override;

  // Writes `value` as one command line to the connected worker; nothing while none is connected.
  // A write failure is not reported.
  void send(const core::Json& value) override;

  // Asks the worker to stop with `source` and starts the stop watchdog; nothing when no worker
  // is present or a stop was already asked for in this run.
  void stop(const std::string& source = "hotkey") override;

 private:
  void read(std::shared_ptr<platform::Process> process, std::shared_ptr<platform::LoopbackListener> server,
            std::string token, std::shared_ptr<const core::Json> boot);
  std::unique_ptr<LineReader> handshake(platform::Process& process, platform::LoopbackListener& server,
                                        const std::string& token, const core::Json& boot,
                                        std::shared_ptr<platform::Socket>& connection);
  void terminate_if_stuck(const std::shared_ptr<platform::Process>& process);
  void terminate(platform::Process& process);
  void release_held_input();
  void post(const std::string& event, const core::Json& data);
  void join_finished_threads();

  const Emit emit_;
  const WorkerSessionLimits limits_;
  const ReleaseInput release_input_;
  std::atomic<bool> terminated_{false};  // this session ended the current worker
  mutable std::mutex state_lock_;
  std::shared_ptr<platform::Process> proc_;  // under state_lock_
  std::mutex send_lock_;
  std::shared_ptr<platform::Socket> connection_;  // under send_lock_
  std::atomic<bool> stop_requested_{false};
  std::atomic<bool> closing_{false};
  std::thread reader_;
  std::thread watchdog_;
};

}  // namespace app
