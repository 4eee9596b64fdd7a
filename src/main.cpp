// QUORVA_FISH entry: without arguments the GUI role, with "--worker" the worker role.
#include <memory>
#include <string>
#include <vector>

#include "app/program_entry.h"
#include "gui/gui_main.h"
#include "platform/child_process.h"
#include "vision/ocr_startup_check.h"
#include "vision/rod/rod_vision.h"
#include "worker_services.h"

int main(int argc, char** argv) {
  // Taken before any thread exists: changing the environment later would race with threads that
  // read it. The installer names its ready event here when it starts the new program.
  const std::string update_ready_event = platform::take_environment_variable("QUORVA_UPDATE_READY");
  const std::vector<std::string> arguments(argv, argv + argc);
  // The worker's own parts (sealed writers, side-task host, engine); the GUI role leaves them unused.
  const app::WorkerServices services = program::worker_services();
  // The GUI's start-up check of text recognition: loads the rod templates on a thread of its own.
  const gui::StartupCheck startup_check = [](core::Logger& log) -> std::shared_ptr<void> {
    return vision::startup_check(log, [] { const vision::RodVision templates; });
  };
  return app::program_main(arguments, services,
                           [&update_ready_event, &startup_check] { gui::main(update_ready_event, startup_check); });
}
