#include "reports/writer_env.h"

#include "reports/sealed_file.h"

namespace reports {

FolderView plain_view() {
  return [](const std::filesystem::path& folder) -> std::unique_ptr<OutputPath> {
    return std::make_unique<PlainPath>(folder);
  };
}

FolderView sealed_view(std::string recipient_public_key) {
  return [key = std::move(recipient_public_key)](const std::filesystem::path& folder) -> std::unique_ptr<OutputPath> {
    return std::make_unique<SealedPath>(folder, key);
  };
}

core::Clock& WriterEnv::clock_or_default() const { return clock ? *clock : core::SteadyClock::instance(); }

core::WallClock& WriterEnv::wall_or_default() const { return wall ? *wall : core::SystemWallClock::instance(); }

core::Logger& WriterEnv::log_or_default() const { return log ? *log : core::Logger::root(); }

FolderView WriterEnv::view_or_default() const { return view ? view : plain_view(); }

}  // namespace reports
