#pragma once
// What a run report or a cycle diagnostics recorder needs from its surroundings. Tests inject fake
// clocks, a memory logger or a misbehaving folder view; the program uses the defaults.
#include <filesystem>
#include <functional>
#include <memory>

#include "core/clock.h"
#include "core/log.h"
#include "reports/output_path.h"

namespace reports {

// Turns a plain folder into the location through which a writer thread reaches its files (plain or
// sealed). Called on the writer thread when it starts.
using FolderView = std::function<std::unique_ptr<OutputPath>(const std::filesystem::path&)>;

FolderView plain_view();
FolderView sealed_view(std::string recipient_public_key);

struct WriterEnv {
  core::Clock* clock = nullptr;     // monotonic time of the writer's flush cadence; steady by default
  core::WallClock* wall = nullptr;  // UTC time stamps and folder names; the system clock by default
  core::Logger* log = nullptr;      // the engine log; the root logger by default
  FolderView view;                  // plain by default

  core::Clock& clock_or_default() const;
  core::WallClock& wall_or_default() const;
  core::Logger& log_or_default() const;
  FolderView view_or_default() const;
};

}  // namespace reports
