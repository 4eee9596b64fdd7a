#pragma once
// The engine run: from its set-up through waiting for the game window, the active and paused
// states, to its ending, which always releases all input, closes the run's writers, shuts the
// input gate and emits "stopped". Runs on the calling thread (the worker's main thread).
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/json_fwd.h"
#include "engine/input/windows_input.h"
#include "engine/run/frame_work.h"

namespace core {
class WallClock;
}
namespace reports {
struct WriterFactories;
}

namespace engine {

struct RunArguments {
  std::string fish_action;            // "keep" or "release"
  std::optional<double> line_length;  // metres, 0 = no line lock; absent: the configuration's
};

// The time, log, console and platform the run works with.
struct RunPlatform {
  core::Clock& clock;
  core::Logger& log;  // the engine log
  Console& console;   // standard output
  const core::WallClock& wall;
  UserAccess user;
  KernelAccess kernel;
  WindowsInput::Options input_options;
  std::function<std::unique_ptr<platform::ScreenGrabber>()> open_screen;
};

// Everything the run reaches outside itself.
struct RunServices {
  RunPlatform platform;
  const reports::WriterFactories& writers;
  std::filesystem::path data_folder;  // holds the fallback report root "reports"
  std::filesystem::path report_root;  // the default report root
  SideTasks& side_tasks;
  FrameWorkFactory frame_work;
};

// The run configuration `gui_config` (an object) is overlaid on the defaults once (load_config).
// A set-up error leaves at once, before any ending. An error inside the loop is recorded, the whole
// ending runs, and the error then leaves. Every ending step runs in its own guard: the first
// error (the loop's, else an ending step's) is raised after "stopped" went out.
void run(const RunArguments& arguments, core::RunChannel& channel, const core::Json& gui_config, RunServices& services);

// Status texts of the loop head.
inline constexpr const char* kWaitingText = "ВЫКЛЮЧЕНО — в игре нажми Z\nZ: вкл/выкл    F8: выход";
inline constexpr const char* kMissingBoxText = "Не удалось получить область окна игры\nZ: выключить    F8: выход";

}  // namespace engine
