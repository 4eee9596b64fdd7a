#include "engine/run/engine_entry.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <opencv2/core/utility.hpp>

#include "app/engine_context.h"
#include "app/profile_store.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/log.h"
#include "core/run_channel.h"
#include "engine/run/console.h"
#include "engine/run/engine_arguments.h"
#include "engine/run/engine_constants.h"
#include "engine/run/engine_run.h"
#include "platform/desktop.h"
#include "platform/input_injector.h"
#include "platform/key_state.h"
#include "platform/log_file_sink.h"
#include "platform/named_mutex.h"
#include "platform/processes.h"
#include "platform/screen_grabber.h"
#include "reports/writer_factories.h"

namespace engine {
namespace {

constexpr const char* kAlreadyRunning = "Скрипт уже запущен. Z — вкл/выкл, F8 — закрыть.";
constexpr const char* kAlreadyRunningEvent = "{\"event\": \"error\", \"code\": \"already_running\"}";

EngineOptions parse_or_exit(const std::vector<std::string>& arguments, Console& errors) {
  const std::string program =
      arguments.empty() ? std::string("fishing_experimental") : std::filesystem::path(arguments[0]).filename().string();
  try {
    return parse_engine_arguments(
        std::vector<std::string>(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end()));
  } catch (const ArgumentError& refusal) {
    errors.line(engine_usage(program));
    errors.line(program + ": error: " + refusal.what());
    throw app::EngineUsageExit();
  }
}

void open_engine_log(core::Logger& log, const std::filesystem::path& data_folder) {
  const platform::FileSink::Options options{.with_time_stamp = true, .with_level = false, .line_end = "\r\n"};
  log.add_sink(std::make_shared<platform::FileSink>((data_folder / kEngineLogName).string(), options));
  log.set_level(core::LogLevel::info);
}

}  // namespace

void engine_main(app::EngineContext& context, EngineServices& s) {
  const RunPlatform& p = s.platform;
  const EngineOptions options = parse_or_exit(context.arguments, s.errors);
  cv::setNumThreads(2);

  const std::filesystem::path data_folder = s.data_folder();
  auto instance = std::make_unique<platform::NamedMutex>(kInstanceMutexName, data_folder);
  if (!instance->acquired()) {
    p.console.line(kAlreadyRunning);
    if (options.gui_control) p.console.line(kAlreadyRunningEvent);
    return;
  }
  s.parts.instance = std::move(instance);
  open_engine_log(p.log, data_folder);

  try {
    RunServices run_services{p, s.parts.writers, data_folder, s.report_root, s.parts.side_tasks, s.parts.frame_work};
    run(RunArguments{options.fish_action, options.line_length}, context.channel, context.config, run_services);
  } catch (...) {
    p.log.exception("Fatal error");
    const std::string trace = core::describe(std::current_exception());
    context.channel.emit("error", core::Json{{"code", "engine_error"}});
    const std::string stack = core::stack_trace();
    p.console.line(stack.empty() ? trace : trace + "\nStack (most recent call first):\n" + stack);
    throw;
  }
}

void run_engine(app::EngineContext& context, const EngineParts& parts) {
  auto desktop = platform::make_desktop();
  auto injector = platform::make_input_injector();
  auto key_state = platform::make_key_state();
  auto processes = platform::make_processes();
  StreamConsole out(stdout);
  StreamConsole errors(stderr);
  EngineServices services{
      RunPlatform{core::SteadyClock::instance(), core::Logger::root(), out, core::SystemWallClock::instance(),
                  UserAccess{*desktop, *injector, *key_state}, KernelAccess{*processes}, WindowsInput::Options{},
                  [] { return platform::make_screen_grabber(); }},
      errors, [] { return app::folder(); }, reports::DEFAULT_REPORT_ROOT, parts};
  engine_main(context, services);
}

}  // namespace engine
