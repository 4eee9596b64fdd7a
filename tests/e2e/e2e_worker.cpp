#include "e2e_worker.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/engine_context.h"
#include "app/gui_bridge.h"
#include "app/program_entry.h"
#include "app/worker_startup.h"
#include "engine/frame/engine_frame_work.h"
#include "engine/run/engine_entry.h"
#include "reports/install.h"
#include "support/side_task_host_double.h"

namespace e2e {

bool is_worker(int argc, char** argv) { return argc == 2 && std::string_view(argv[1]) == "--worker"; }

int worker_main(int argc, char** argv) {
  app::WorkerServices services;
  services.install = reports::install_sealed;
  services.side_task_host = [](const core::Json&, app::GuiBridge& bridge, const core::Json&) {
    auto host = std::make_unique<test_support::SideTaskHostDouble>();
    host->set_emitter([&bridge](const std::string& event, const core::Json& values) { bridge.emit(event, values); });
    return std::unique_ptr<app::SideTaskHost>(std::move(host));
  };
  services.engine = [](app::EngineContext& context) { engine::run_engine(context, engine::make_frame_work()); };
  return app::program_main(std::vector<std::string>(argv, argv + argc), services, {});
}

}  // namespace e2e
