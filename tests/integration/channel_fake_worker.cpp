#include "channel_fake_worker.h"

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/channel_stream.h"
#include "app/engine_context.h"
#include "app/program_entry.h"
#include "app/worker_startup.h"
#include "core/json.h"
#include "core/pyjson.h"
#include "core/run_channel.h"
#include "core/threads.h"
#include "platform/loopback_socket.h"
#include "platform/platform_error.h"

namespace channel_test {
namespace {

constexpr double kBound = 10.0;  // every wait of a fake worker ends by then

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::uint16_t gui_port() { return static_cast<std::uint16_t>(std::stoul(env(app::kPortVariable))); }

// Records every event the worker emits, in the order the bridge's observer sees them.
class FakeHost {
 public:
  void observe_event(const std::string& event, const core::Json&) {
    if (event == "refused_by_host") throw std::runtime_error("the host refuses this event");
    std::lock_guard guard(lock_);
    seen_.push_back(event);
  }
  std::vector<std::string> seen() {
    std::lock_guard guard(lock_);
    return seen_;
  }

 private:
  std::mutex lock_;
  std::vector<std::string> seen_;
};

// Results of the impostor connections made before the real one (impostor mode).
struct Impostors {
  core::Json results = core::Json::object();
  std::thread silent_watcher;
  core::Mailbox<double> silent_dropped_after;  // seconds until the GUI closed the silent connection
} impostors;

// The GUI's reaction to one connection: "dropped" when it closes it, "answered" when it answers.
std::string wait_for_close(platform::Socket& socket) {
  char byte = 0;
  try {
    return socket.recv_some(&byte, 1) == 0 ? "dropped" : "answered";
  } catch (const std::exception& e) {
    return std::string("failed: ") + e.what();
  }
}

void make_impostor_connections() {
  const std::vector<std::pair<const char*, std::string>> hellos = {
      {"wrong_token", "{\"token\": \"" + std::string(43, 'x') + "\"}\r\n"},
      {"missing_token", "{\"other\": 1}\r\n"},
      {"not_json", "hello there\r\n"},
      {"array", "[\"" + env(app::kTokenVariable) + "\"]\r\n"},
  };
  for (const auto& [name, line] : hellos) {
    platform::Socket socket = platform::connect_loopback(gui_port(), kBound);
    socket.set_timeout(kBound);
    socket.send_all(line);
    impostors.results[name] = wait_for_close(socket);
  }
  // The silent one is still open while the real worker connects behind it.
  auto silent = std::make_shared<platform::Socket>(platform::connect_loopback(gui_port(), kBound));
  silent->set_timeout(kBound);
  impostors.silent_watcher = std::thread([silent] {
    const auto start = std::chrono::steady_clock::now();
    const std::string outcome = wait_for_close(*silent);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    impostors.silent_dropped_after.put(outcome == "dropped" ? seconds : -1.0);
  });
}

// Drip impostors (drip modes): connections made before the real one that send their hello one
// byte every 1.5 s. Each gives the seconds until the GUI closed it, -1 when it answered.
struct Drips {
  std::vector<std::thread> threads;
  core::BlockingQueue<double> dropped_after;
} drips;

double drip_until_closed(platform::Socket& socket) {
  const auto start = std::chrono::steady_clock::now();
  const std::string hello = "{\"token\": \"" + std::string(43, 'x') + "\"}\r\n";
  socket.set_timeout(1.5);
  for (char byte : hello) {
    try {
      socket.send_all(std::string_view(&byte, 1));
      char answer = 0;
      if (socket.recv_some(&answer, 1) != 0) return -1.0;
      break;  // closed
    } catch (const platform::PlatformError& e) {
      if (e.error_number() != ETIMEDOUT) break;  // reset: closed
    }
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void start_drips(int count) {
  for (int i = 0; i < count; ++i) {
    auto socket = std::make_shared<platform::Socket>(platform::connect_loopback(gui_port(), kBound));
    drips.threads.emplace_back([socket] { drips.dropped_after.push(drip_until_closed(*socket)); });
  }
}

// Records this moment (steady clock, nanoseconds) in the file the test names, then dies by SIGKILL.
[[noreturn]] void die_after(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  {
    std::ofstream out(env(kDeathFileVariable));
    out << std::chrono::steady_clock::now().time_since_epoch().count() << std::flush;
  }
  ::raise(SIGKILL);
  std::abort();
}

// Waits until the test opens the gate (one byte on a connection to its gate port).
void pass_gate() {
  platform::Socket gate =
      platform::connect_loopback(static_cast<std::uint16_t>(std::stoul(env(kGatePortVariable))), kBound);
  gate.set_timeout(kBound);
  char byte = 0;
  gate.recv_some(&byte, 1);
}

void sized_event(core::RunChannel& bridge, long long chars) {
  // {"event": "sized", "pad": ""} is 29 characters; CR LF counts as one more.
  const long long pad = chars - 29 - 1;
  std::string text;
  for (long long i = 0; i < pad; ++i) text += "\xD0\xB6";  // two bytes, one character
  bridge.emit("sized", core::Json{{"pad", text}});
}

// The fake engine: runs the steps of the run configuration's "script".
void scripted_engine(app::EngineContext& context, FakeHost& host) {
  core::RunChannel& bridge = context.channel;
  const core::Json script = context.config.value("script", core::Json::array());
  for (const core::Json& step : script) {
    const std::string op = step.at("op").get<std::string>();
    if (op == "emit") {
      const std::string name = step.at("event").get<std::string>();
      try {
        bridge.emit(name, step.value("values", core::Json::object()));
      } catch (const std::exception&) {
        bridge.emit("emit_failed", core::Json{{"name", name}});
      }
    } else if (op == "args") {
      bridge.emit("args", core::Json{{"arguments", context.arguments},
                                     {"config", context.config},
                                     {"observe_alerts", bridge.observe_alerts()},
                                     {"variables_left", std::getenv(app::kTokenVariable) != nullptr ||
                                                            std::getenv(app::kPortVariable) != nullptr ||
                                                            std::getenv(app::kParentVariable) != nullptr}});
    } else if (op == "sized") {
      sized_event(bridge, step.at("chars").get<long long>());
    } else if (op == "print") {
      std::printf("%s\r\n", step.at("text").get<std::string>().c_str());
    } else if (op == "wait_stop") {
      bridge.stop().wait(kBound);
      const auto reason = bridge.stop_reason();
      bridge.emit("stopped", core::Json{{"reason", reason ? core::Json(*reason) : core::Json(nullptr)}});
    } else if (op == "hang") {
      std::this_thread::sleep_for(std::chrono::seconds(30));  // a stuck engine: only a kill ends it
    } else if (op == "throw") {
      throw std::runtime_error("scripted engine failure");
    } else if (op == "usage") {
      std::fprintf(stderr, "usage: engine [--fish-action {keep,release}] [--line-length METERS]\r\n");
      throw app::EngineUsageExit();
    } else if (op == "host_seen") {
      bridge.emit("host_seen", core::Json{{"events", host.seen()}});
    } else if (op == "raise") {
      ::raise(step.at("signal").get<int>());
    } else if (op == "drips") {
      core::Json seconds = core::Json::array();
      for (std::size_t i = 0; i < drips.threads.size(); ++i) {
        seconds.push_back(drips.dropped_after.pop(kBound).value_or(-2.0));
      }
      bridge.emit("drips", core::Json{{"dropped_after", seconds}});
    } else if (op == "follow_alerts") {
      // Reports each of the next `changes` changes of the alert flag that the GUI's commands make.
      bool last = bridge.observe_alerts();
      for (long long left = step.at("changes").get<long long>(); left > 0; --left) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(kBound);
        while (bridge.observe_alerts() == last && std::chrono::steady_clock::now() < until) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        last = bridge.observe_alerts();
        bridge.emit("alerts", core::Json{{"observe", last}});
      }
    } else if (op == "impostors") {
      const double silent = impostors.silent_dropped_after.take(kBound).value_or(-2.0);
      core::Json results = impostors.results;
      results["silent_seconds"] = silent;
      bridge.emit("impostors", results);
    }
  }
}

app::WorkerServices scripted_services() {
  app::WorkerServices services;
  auto host = std::make_shared<FakeHost>();
  services.install = [] {};
  services.side_task_host = [host](const core::Json&, core::RunChannel&, const core::Json&) -> app::EventObserver {
    return [host](const std::string& event, const core::Json& values) { host->observe_event(event, values); };
  };
  services.engine = [host](app::EngineContext& context) { scripted_engine(context, *host); };
  return services;
}

// A side-task host with a watcher thread of its own (mode "host_gap"), like the scene watcher:
// when it is told to stop, the watcher reports a scene change through the channel before it ends,
// so the report falls into the gap between the engine's end and the end of the bridge.
class GapHost {
 public:
  explicit GapHost(core::RunChannel& channel) : channel_(channel), watcher_([this] { watch(); }) {}
  ~GapHost() {
    stop_.put(true);
    watcher_.join();
  }
  GapHost(const GapHost&) = delete;
  GapHost& operator=(const GapHost&) = delete;

  void observe_event(const std::string& event) {
    if (event == "scene_change") saw_change_.store(true);
  }
  // Whether the host's observer was still called for its own change (it must be gone by then).
  static std::atomic<bool> saw_change_;

 private:
  void watch() {
    stop_.take(kBound);
    channel_.emit("scene_change", core::Json{{"score", 0.5}});
  }

  core::RunChannel& channel_;
  core::Mailbox<bool> stop_;
  std::thread watcher_;
};
std::atomic<bool> GapHost::saw_change_{false};

// The host lives in the services, as the worker's composition root keeps it; alive until their
// end step runs.
struct GapHostSlot {
  std::unique_ptr<GapHost> host;
};

app::WorkerServices gap_host_services(const std::shared_ptr<GapHostSlot>& slot) {
  app::WorkerServices services = scripted_services();
  services.side_task_host = [slot](const core::Json&, core::RunChannel& channel,
                                   const core::Json&) -> app::EventObserver {
    slot->host = std::make_unique<GapHost>(channel);
    GapHost* host = slot->host.get();
    return [host](const std::string& event, const core::Json&) { host->observe_event(event); };
  };
  services.end_side_tasks = [slot] { slot->host.reset(); };
  return services;
}

// Runs the worker with the gap host: 0 when the host was stopped and joined before the worker's
// bridge went and its late change reached no observer; 3 when the host outlived the worker's
// channel (left at once, before its watcher could write through the gone bridge); 4 when the
// host's observer still saw its own late change.
int gap_host_worker(const std::vector<std::string>& arguments) {
  auto slot = std::make_shared<GapHostSlot>();
  const int status = app::program_main(arguments, gap_host_services(slot), {});
  if (slot->host) std::_Exit(3);
  if (GapHost::saw_change_.load()) return 4;
  return status;
}

// A worker that speaks the protocol by hand: it reports the boot line's bytes and echoes every
// command line back as an event, until the command "marker" or the end of the channel.
int raw_worker() {
  auto socket = std::make_shared<platform::Socket>(platform::connect_loopback(gui_port(), kBound));
  socket->set_timeout(kBound);
  app::LineWriter events(socket, "\r\n");
  events.write_line(core::dumps(core::Json{{"token", env(app::kTokenVariable)}}));
  std::string boot;
  char byte = 0;
  while (boot.empty() || boot.back() != '\n') {
    if (socket->recv_some(&byte, 1) == 0) return 1;
    boot += byte;
  }
  events.write_line("");
  events.write_line("not json");
  events.write_line("[1, 2]");
  events.write_line(core::dumps(core::Json{{"event", "boot"}, {"raw", boot}}));
  auto commands = app::socket_line_reader(socket);
  for (;;) {
    const std::string line = commands->read_line(100000, app::LineLimit::cut);
    if (line.empty()) return 0;
    const core::Json command = core::loads(line);
    events.write_line(core::dumps(core::Json{{"event", "command"}, {"line", command}}));
    if (command.value("command", "") == "marker") return 0;
  }
}

}  // namespace

int worker_main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv, argv + argc);
  const std::string mode = env(kModeVariable);
  if (mode == "sleep") {
    std::this_thread::sleep_for(std::chrono::seconds(30));  // a worker that never says hello
    return 0;
  }
  if (mode == "raw") return raw_worker();
  if (mode == "host_gap") return gap_host_worker(arguments);
  if (mode == "refuse") ::unsetenv(app::kTokenVariable);
  if (mode == "gate") pass_gate();
  if (mode == "impostors") make_impostor_connections();
  if (mode == "drip1" || mode == "drip5") {
    start_drips(mode == "drip1" ? 1 : 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // the real worker comes after their limit
  }
  if (mode == "drip_then_die") {
    start_drips(1);
    die_after(0.5);
  }
  const int status = app::program_main(arguments, scripted_services(), {});
  if (impostors.silent_watcher.joinable()) impostors.silent_watcher.join();
  for (std::thread& drip : drips.threads) drip.join();
  return status;
}

}  // namespace channel_test
