#include "updater/posix_installer_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "core/crypto.h"
#include "platform/child_process.h"
#include "platform/named_event.h"
#include "platform/paths.h"
#include "platform/platform_error.h"
#include "platform/process_wait.h"

namespace updater {
namespace {

constexpr std::size_t kHashRead = 65536;

// A descriptor closed on every way out.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  // Closes now; the errno of a failed close, else 0.
  int close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

int write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

// Forces the folder holding `path` to disk, so that a rename survives a power cut.
void sync_folder_of(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  const std::filesystem::path folder = parent.empty() ? std::filesystem::path(".") : parent;
  Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.ok()) ::fsync(fd.get());
}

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
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.ok()) {
    error = errno;
    return std::nullopt;
  }
  core::crypto::Sha256 hash;
  std::string block(kHashRead, '\0');
  for (;;) {
    const ssize_t got = ::read(fd.get(), block.data(), block.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return std::nullopt;
    }
    if (got == 0) break;
    hash.update(std::string_view(block.data(), static_cast<std::size_t>(got)));
  }
  return hash.hex_digest();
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
  Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in.ok()) return errno;
  struct stat model {};
  const mode_t mode = ::stat(like.c_str(), &model) == 0 ? ((model.st_mode & 07777) | S_IWUSR) : 0700;
  Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!out.ok()) return errno;
  ::fchmod(out.get(), mode);  // the umask must not take the execute bits away
  std::string block(kHashRead, '\0');
  for (;;) {
    const ssize_t got = ::read(in.get(), block.data(), block.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) break;
    if (const int failed = write_all(out.get(), block.data(), static_cast<std::size_t>(got))) return failed;
  }
  if (::fsync(out.get()) != 0) return errno;
  return out.close();
}

int PosixInstallerSystem::move_replace(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return errno;
  sync_folder_of(to);
  return 0;
}

int PosixInstallerSystem::remove(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

void PosixInstallerSystem::make_writable(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && !(info.st_mode & S_IWUSR))
    ::chmod(path.c_str(), (info.st_mode & 07777) | S_IWUSR);
}

void PosixInstallerSystem::replace_file(const std::string& path, const std::string& line) {
  const std::string temporary = path + ".tmp";
  Fd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!fd.ok()) return;
  if (write_all(fd.get(), line.data(), line.size()) != 0) return;
  ::fsync(fd.get());
  if (fd.close() != 0) return;
  ::rename(temporary.c_str(), path.c_str());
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

unsigned long PosixInstallerSystem::process_id() { return static_cast<unsigned long>(::getpid()); }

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
