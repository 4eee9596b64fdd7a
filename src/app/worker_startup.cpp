#include "app/worker_startup.h"

#include <cstdint>
#include <exception>
#include <memory>

#include "app/channel_stream.h"
#include "app/gui_bridge.h"
#include "app/profile_store.h"
#include "app/python_text.h"
#include "core/json.h"
#include "core/pyjson.h"
#include "core/text.h"
#include "platform/child_process.h"
#include "platform/loopback_socket.h"
#include "platform/stop_signals.h"

namespace app {
namespace {

constexpr std::size_t kMinimumTokenLength = 32;
constexpr double kHandshakeSeconds = 10.0;
constexpr std::size_t kBootLineLimit = 32768;
// After an outside stop request the run has this long to end in order; then the signal ends it.
constexpr double kStopSignalLimitSeconds = 5.0;

bool all_decimal_digits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The port of an all-digit text; a value outside 0..65535 cannot be connected to.
std::uint16_t port_number(const std::string& digits) {
  const std::size_t first = digits.find_first_not_of('0');
  const std::string significant = first == std::string::npos ? "0" : digits.substr(first);
  if (significant.size() > 5 || std::stoul(significant) > 65535) {
    throw core::CodedError("worker_port", "port must be 0-65535: " + digits);
  }
  return static_cast<std::uint16_t>(std::stoul(significant));
}

std::vector<std::string> engine_arguments(const std::string& program_path, const std::string& fish_action,
                                          const core::Json& config) {
  const core::Json* meters = core::json_find(config, "line_lock_meters");
  if (meters == nullptr) throw core::CodedError("line_lock_meters", "KeyError: 'line_lock_meters'");
  return {program_path, "--gui-control", "--fish-action", fish_action, "--line-length", python_str(*meters)};
}

// Steps of the run once the bridge exists, up to the engine's argument list.
void prepare_engine(const WorkerServices& services, EngineContext& context, GuiBridge& bridge,
                    const std::string& program_path, const std::string& fish_action) {
  platform::redirect_standard_output(folder() / "gui_worker.log");
  if (!services.install) {
    throw core::CodedError("diagnostics_unavailable", "the sealed diagnostics are not part of this build");
  }
  services.install();
  if (!services.side_task_host) {
    throw core::CodedError("side_tasks_unavailable", "the side-task host is not part of this build");
  }
  const core::Json* rod_profile = core::json_find(context.config, "rod_profile");
  EventObserver observer = services.side_task_host(rod_profile != nullptr ? *rod_profile : core::Json::object(),
                                                   context.channel, context.config);
  bridge.set_observe_alerts(core::json_is_true(context.config, "observe_fishing_alerts"));
  context.arguments = engine_arguments(program_path, fish_action, context.config);
  // Last step: nothing after it can fail, so the host sees no event of a run that did not start.
  bridge.set_observer(std::move(observer));
}

// Ends the run's side-task host before the bridge it writes through goes: first the observer
// leaves the bridge, then the host stops and joins its threads. Declared right after the bridge,
// so it runs on every way out of the worker, the failing ones included.
class SideTaskHostEnding {
 public:
  SideTaskHostEnding(GuiBridge& bridge, const SideTaskHostEnd& end) : bridge_(bridge), end_(end) {}
  ~SideTaskHostEnding() {
    bridge_.set_observer({});
    if (end_) end_();
  }
  SideTaskHostEnding(const SideTaskHostEnding&) = delete;
  SideTaskHostEnding& operator=(const SideTaskHostEnding&) = delete;

 private:
  GuiBridge& bridge_;
  const SideTaskHostEnd& end_;
};

}  // namespace

bool parent_is_this_program() { return platform::parent_runs_same_program(); }

int worker(const WorkerServices& services, const std::string& program_path) {
  const std::string token = platform::take_environment_variable(kTokenVariable);
  const std::string port_text = platform::take_environment_variable(kPortVariable);
  const std::string parent_text = platform::take_environment_variable(kParentVariable);
  if (core::cp_length(token) < kMinimumTokenLength || !all_decimal_digits(port_text) ||
      parent_text != std::to_string(platform::parent_process_id())) {
    return kWorkerRefused;
  }
  if (!parent_is_this_program()) return kWorkerRefused;

  auto connection =
      std::make_shared<platform::Socket>(platform::connect_loopback(port_number(port_text), kHandshakeSeconds));
  connection->set_timeout(kHandshakeSeconds);
  auto commands = socket_line_reader(connection);
  auto events = std::make_unique<LineWriter>(connection, "\r\n");
  core::Json hello = core::Json::object();
  hello["token"] = token;
  events->write_line(core::dumps(hello));
  core::Json boot = core::loads(commands->read_line(kBootLineLimit, LineLimit::cut));
  connection->set_timeout(std::nullopt);
  if (!boot.is_object()) throw core::CodedError("boot_line", "the boot line is not a JSON object");

  const core::Json* config = core::json_find(boot, "config");
  const core::Json* action = core::json_find(boot, "fish_action");
  if (config == nullptr || !config->is_object() || action == nullptr || !(*action == "keep" || *action == "release")) {
    return kWorkerRefused;
  }
  const std::string fish_action = action->get<std::string>();

  // Lines that came together with the boot line stay buffered in `commands` for the bridge.
  GuiBridge bridge(std::move(commands), std::move(events));
  const SideTaskHostEnding host_ending(bridge, services.end_side_tasks);
  // From here an outside request to end the worker stops the run like the GUI's stop command.
  platform::StopSignals stop_signals([&bridge] { bridge.expire("stop"); }, kStopSignalLimitSeconds);
  EngineContext context{boot["config"], bridge, {}};
  prepare_engine(services, context, bridge, program_path, fish_action);

  bool usage_exit = false;
  std::exception_ptr failure;
  try {
    if (!services.engine) throw core::CodedError("engine_unavailable", "the fishing engine is not part of this build");
    services.engine(context);
  } catch (const EngineUsageExit&) {
    usage_exit = true;
  } catch (...) {
    failure = std::current_exception();
  }

  bridge.gate().clear();
  bridge.stop().set();
  connection->shutdown_both();
  bridge.close();
  connection.reset();

  if (failure) std::rethrow_exception(failure);
  return usage_exit ? kWorkerRefused : 0;
}

}  // namespace app
