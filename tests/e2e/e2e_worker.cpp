#include "e2e_worker.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/program_entry.h"
#include "core/run_channel.h"
#include "support/side_task_host_double.h"
#include "worker_services.h"

namespace e2e {

bool is_worker(int argc, char** argv) { return argc == 2 && std::string_view(argv[1]) == "--worker"; }

int worker_main(int argc, char** argv) {
  program::WorkerParts parts;
  parts.side_tasks = [](const core::Json&, core::RunChannel& channel, const core::Json&) {
    auto host = std::make_unique<test_support::SideTaskHostDouble>();
    host->set_emitter([&channel](const std::string& event, const core::Json& values) { channel.emit(event, values); });
    return std::unique_ptr<engine::SideTasks>(std::move(host));
  };
  return app::program_main(std::vector<std::string>(argv, argv + argc), program::worker_services(std::move(parts)), {});
}

}  // namespace e2e
