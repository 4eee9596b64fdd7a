#include "updater/posix_installer_system.h"

#include <time.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

#include "platform/child_process.h"
#include "platform/files.h"
#include "platform/named_event.h"
#include "platform/paths.h"
#include "platform/platform_error.h"
#include "platform/process_wait.h"

namespace updater {
namespace {

namespace fs = std::filesystem;

class PosixProgram final : public StartedProgram {
 public:
  explicit PosixProgram(std::unique_ptr<platform::Process> process) : process_(std::move(process)) {}
  bool ended(double seconds) override { return process_->wait(seconds).has_value(); }
  void terminate(double seconds) override {
    process_->terminate();
    process_->wait(seconds);
  }

 private:
  std::unique_ptr<platform::Process> process_;
};

class PosixReadyEvent final : public ReadyEvent {
 public:
  explicit PosixReadyEvent(platform::NamedEvent event) : event_(std::move(event)) {}
  bool wait(double seconds) override { return event_.wait(seconds); }

 private:
  platform::NamedEvent event_;
};

// Where the ready event lives when the session has no runtime folder: the data folder, as the
// program that opens it works it out.
std::filesystem::path event_fallback_folder() { return platform::local_app_data() / "QUORVA_FISH"; }

}  // namespace

std::optional<std::string> PosixInstallerSystem::file_sha256(const std::string& path, int& error) {
  try {
    return platform::file_sha256(path);
  } catch (const std::system_error& e) {
    error = e.code().value();
    return std::nullopt;
  }
}

bool PosixInstallerSystem::wait_for_process(unsigned long pid, double seconds, int& error) {
  try {
    return platform::wait_for_process_end(static_cast<int>(pid), seconds);
  } catch (const platform::PlatformError& e) {
    error = e.error_number();
    return false;
  }
}

int PosixInstallerSystem::copy_new(const std::string& from, const std::string& to, const std::string& like) {
  std::error_code unknown;
  const fs::file_status model = fs::status(like, unknown);
  const fs::perms mode =
      unknown ? fs::perms::owner_all : (model.permissions() & fs::perms::mask) | fs::perms::owner_write;
  try {
    platform::copy_to_new_file(from, to, mode);
    return 0;
  } catch (const std::system_error& e) {
    return e.code().value();
  }
}

int PosixInstallerSystem::move_replace(const std::string& from, const std::string& to) {
  try {
    platform::rename_over(from, to);
  } catch (const std::system_error& e) {
    return e.code().value();
  }
  try {
    platform::sync_folder_of(to);
  } catch (const std::system_error&) {
    // The file is in place; only its durability across a power cut is in doubt.
  }
  return 0;
}

int PosixInstallerSystem::remove(const std::string& path) { return std::remove(path.c_str()) == 0 ? 0 : errno; }

void PosixInstallerSystem::make_writable(const std::string& path) {
  std::error_code error;
  const fs::perms access = fs::status(path, error).permissions();
  if (!error && (access & fs::perms::owner_write) == fs::perms::none)
    fs::permissions(path, (access & fs::perms::mask) | fs::perms::owner_write, error);
}

void PosixInstallerSystem::replace_file(const std::string& path, const std::string& line) {
  try {
    platform::write_atomic(path, line);
  } catch (const std::system_error&) {
    // The status is a report for the program that waits on it; the install goes on without it.
  }
}

std::unique_ptr<ReadyEvent> PosixInstallerSystem::create_ready_event(const std::string& name) {
  try {
    return std::make_unique<PosixReadyEvent>(platform::NamedEvent::create(name, event_fallback_folder()));
  } catch (const std::exception&) {
    return nullptr;
  }
}

void PosixInstallerSystem::set_environment(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

std::unique_ptr<StartedProgram> PosixInstallerSystem::start_program(const std::string& path) {
  try {
    platform::SpawnRequest request;
    request.program = path;
    return std::make_unique<PosixProgram>(platform::Process::spawn(request));
  } catch (const std::exception&) {
    return nullptr;
  }
}

unsigned long PosixInstallerSystem::process_id() { return static_cast<unsigned long>(platform::current_process_id()); }

unsigned long long PosixInstallerSystem::tick_ms() {
  timespec now{};
  ::clock_gettime(CLOCK_BOOTTIME, &now);
  return static_cast<unsigned long long>(now.tv_sec) * 1000ULL +
         static_cast<unsigned long long>(now.tv_nsec) / 1000000ULL;
}

void PosixInstallerSystem::sleep(double seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace updater
