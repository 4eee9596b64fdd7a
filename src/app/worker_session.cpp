#include "app/worker_session.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "app/channel_stream.h"
#include "app/line_reader.h"
#include "app/pending_hellos.h"
#include "app/python_text.h"
#include "app/worker_startup.h"
#include "core/crypto.h"
#include "core/json.h"
#include "core/log.h"
#include "core/pyjson.h"
#include "platform/child_process.h"
#include "platform/loopback_socket.h"
#include "platform/paths.h"
#include "platform/platform_error.h"

namespace app {
namespace {

constexpr int kBacklog = 3;
constexpr std::size_t kTokenBytes = 32;
constexpr const char* kOmpThreadLimit = "OMP_THREAD_LIMIT";
constexpr int kSignalStatusBase = 128;  // exit status of a worker ended by signal n: 128 + n
// Connections whose hello is read at the same time; a further one makes the oldest give way.
constexpr std::size_t kMostPendingHellos = 64;

core::Json engine_error() { return core::Json{{"code", "engine_error"}}; }

// The token a hello line presents: its "token" member as text, the empty text when absent.
std::string presented_token(const core::Json& hello) {
  const core::Json* token = core::json_find(hello, "token");
  return token != nullptr ? python_str(*token) : std::string();
}

}  // namespace

WorkerSession::WorkerSession(Emit emit, WorkerSessionLimits limits, ReleaseInput release_input)
    : emit_(std::move(emit)), limits_(limits), release_input_(std::move(release_input)) {
  platform::ignore_sigpipe();
}

WorkerSession::~WorkerSession() {
  closing_.store(true);
  std::shared_ptr<platform::Process> process;
  {
    std::lock_guard guard(state_lock_);
    process = proc_;
  }
  if (process) process->terminate();
  if (reader_.joinable()) reader_.join();
  if (watchdog_.joinable()) watchdog_.join();
}

bool WorkerSession::running() const {
  std::lock_guard guard(state_lock_);
  return proc_ != nullptr;
}

void WorkerSession::join_finished_threads() {
  // The reader of an earlier run has reaped its worker before `proc_` became free, so both
  // threads are at (or near) their end.
  if (reader_.joinable()) reader_.join();
  if (watchdog_.joinable()) watchdog_.join();
}

bool WorkerSession::start(const core::Json& config, const std::string& fish_action) {
  if (running()) return false;
  join_finished_threads();

  auto server = std::make_shared<platform::LoopbackListener>(kBacklog);
  std::string token = core::crypto::b64url_encode(core::crypto::random_bytes(kTokenBytes));
  stop_requested_.store(false);
  terminated_.store(false);

  const std::filesystem::path program = platform::process_executable();
  platform::SpawnRequest request;
  request.program = program;
  request.arguments = {"--worker"};
  request.environment = {{kTokenVariable, token},
                         {kPortVariable, std::to_string(server->port())},
                         {kParentVariable, std::to_string(platform::current_process_id())}};
  // The text recognizer's OpenMP threads double the worker's CPU time for no gain in speed, and
  // the limit is read only at process start.
  if (std::getenv(kOmpThreadLimit) == nullptr) request.environment.emplace_back(kOmpThreadLimit, "1");
  request.working_folder = program.parent_path();
  request.above_normal_priority = true;
  std::shared_ptr<platform::Process> process;
  try {
    process = platform::Process::spawn(request);
  } catch (const platform::PlatformError&) {
    server->close();
    post("worker_error", engine_error());
    return false;
  }
  {
    std::lock_guard guard(state_lock_);
    proc_ = process;
  }

  auto boot = std::make_shared<core::Json>(core::Json::object());
  (*boot)["config"] = config;  // a copy made now: later changes of the caller's map stay here
  (*boot)["fish_action"] = fish_action;
  try {
    reader_ = std::thread(&WorkerSession::read, this, process, server, std::move(token),
                          std::shared_ptr<const core::Json>(std::move(boot)));
  } catch (...) {
    process->terminate();
    process->wait(-1.0);
    std::lock_guard guard(state_lock_);
    proc_.reset();
    throw;
  }
  return true;
}

void WorkerSession::send(const core::Json& value) {
  const std::string line = core::dumps(value) + "\n";
  std::lock_guard guard(send_lock_);
  if (!connection_) return;
  try {
    connection_->send_all(line);
  } catch (const std::exception&) {
    // A broken channel shows itself to the reader; a command is not retried.
  }
}

void WorkerSession::stop(const std::string& source) {
  std::shared_ptr<platform::Process> process;
  {
    std::lock_guard guard(state_lock_);
    process = proc_;
  }
  if (!process || stop_requested_.exchange(true)) return;
  send(core::Json{{"command", "stop"}, {"source", source}});
  if (watchdog_.joinable()) watchdog_.join();
  watchdog_ = std::thread([this, process] { terminate_if_stuck(process); });
}

void WorkerSession::terminate(platform::Process& process) {
  terminated_.store(true);
  process.terminate();
}

void WorkerSession::terminate_if_stuck(const std::shared_ptr<platform::Process>& process) {
  try {
    if (!process->wait(limits_.stop_watchdog_seconds)) terminate(*process);
  } catch (...) {
    core::Logger::root().exception("Worker stop watchdog failed");
  }
}

std::unique_ptr<LineReader> WorkerSession::handshake(platform::Process& process, platform::LoopbackListener& server,
                                                     const std::string& token, const core::Json& boot,
                                                     std::shared_ptr<platform::Socket>& connection) {
  using Clock = PendingHellos::Clock;
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(limits_.handshake_seconds));
  PendingHellos pending(limits_.hello_receive_seconds, kMostPendingHellos, kHelloLineLimit);
  std::vector<platform::NativeHandle> handles;
  // Every wait is short, so the deadline and the worker's end are seen while hellos are read.
  while (process.running() && Clock::now() < deadline) {
    handles = pending.handles();
    handles.push_back(server.fd());
    const double wait =
        std::min(limits_.accept_wait_seconds, pending.seconds_to_next_limit(Clock::now(), limits_.accept_wait_seconds));
    std::vector<std::size_t> ready = platform::wait_readable(handles, wait);
    if (!ready.empty() && ready.back() == handles.size() - 1) {
      ready.pop_back();
      if (std::optional<platform::Socket> accepted = server.accept(0.0)) {
        pending.add(std::move(*accepted), Clock::now());
      }
    }
    for (ArrivedHello& arrived : pending.receive(ready, Clock::now())) {
      core::Json hello;
      try {
        hello = core::loads(arrived.lines->read_line(kHelloLineLimit, LineLimit::cut));
      } catch (const std::exception&) {
        continue;  // empty, not UTF-8 or not JSON: drop this connection
      }
      if (!hello.is_object() || !core::crypto::constant_time_equal(presented_token(hello), token)) continue;

      arrived.socket->send_all(core::dumps(boot) + "\n");
      {
        std::lock_guard guard(send_lock_);
        connection_ = arrived.socket;
      }
      connection = arrived.socket;
      if (stop_requested_.load()) send(core::Json{{"command", "stop"}, {"source", "stop_during_start"}});
      return std::move(arrived.lines);
    }
  }
  throw core::CodedError("worker_handshake", "the worker did not prove itself");
}

void WorkerSession::read(std::shared_ptr<platform::Process> process, std::shared_ptr<platform::LoopbackListener> server,
                         std::string token, std::shared_ptr<const core::Json> boot) {
  std::shared_ptr<platform::Socket> connection;
  std::unique_ptr<LineReader> lines;
  try {
    lines = handshake(*process, *server, token, *boot, connection);
    for (;;) {
      const std::string line = lines->read_line(kEventLineLimit, LineLimit::refuse);
      if (line.empty()) break;  // the worker closed its side
      core::Json message;
      try {
        message = core::loads(line);
      } catch (const core::JsonDecodeError&) {
        continue;
      }
      if (message.is_object()) post("worker_event", core::Json{{"message", std::move(message)}});
    }
  } catch (...) {
    // "worker_handshake", an over-long event line, an error of the accept, of the boot line's
    // write or of the connection, bytes that are not UTF-8.
    if (!stop_requested_.load()) post("worker_error", engine_error());
  }

  try {
    server->close();
    if (connection) {
      connection->shutdown_both();  // also ends a command write blocked on a full channel
      {
        std::lock_guard guard(send_lock_);
        connection_.reset();
      }
      lines.reset();
      connection.reset();
    }
    if (!process->wait(limits_.exit_wait_seconds)) terminate(*process);
    const int code = process->wait(-1.0).value_or(platform::Process::kTerminatedStatus);
    const bool requested = stop_requested_.load();
    if (code >= kSignalStatusBase || terminated_.load()) release_held_input();
    {
      std::lock_guard guard(state_lock_);
      if (proc_ == process) proc_.reset();
    }
    post("worker_exit", core::Json{{"code", code}, {"requested", requested}});
  } catch (...) {
    // Waiting on the worker failed (a failed poll): end it and still tell the window it is gone,
    // so every worker gives exactly one "worker_exit".
    core::Logger::root().exception("Worker session reader failed");
    try {
      terminate(*process);
    } catch (...) {
      core::Logger::root().exception("Worker could not be terminated");
    }
    {
      std::lock_guard guard(state_lock_);
      if (proc_ == process) proc_.reset();
    }
    release_held_input();
    post("worker_exit",
         core::Json{{"code", platform::Process::kTerminatedStatus}, {"requested", stop_requested_.load()}});
  }
}

void WorkerSession::release_held_input() {
  if (!release_input_) return;
  try {
    release_input_();
  } catch (...) {
    core::Logger::root().exception("Releasing the worker's input failed");
  }
}

void WorkerSession::post(const std::string& event, const core::Json& data) {
  if (closing_.load()) return;
  try {
    emit_(event, data);
  } catch (...) {
    core::Logger::root().exception("Worker session event handler failed");
  }
}

}  // namespace app
