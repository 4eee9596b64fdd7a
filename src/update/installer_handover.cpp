#include "update/installer_handover.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "app/profile_store.h"
#include "core/clock.h"
#include "core/crypto.h"
#include "core/pyjson.h"
#include "platform/child_process.h"
#include "platform/files.h"
#include "platform/named_event.h"
#include "platform/paths.h"
#include "platform/platform_error.h"
#include "platform/program_image.h"
#include "update/audit_log.h"
#include "update/secure_update.h"
#include "update/update_error.h"

namespace update {
namespace {

namespace fs = std::filesystem;

constexpr double kReportDeadline = 6.0;
constexpr double kPollInterval = 0.05;
constexpr double kTerminateGrace = 3.0;

[[noreturn]] void throw_errno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// Makes and removes a file in the program folder; a refusal means the program file cannot be replaced.
void probe_writable(const fs::path& folder) {
  const fs::path probe = folder / (".quorva-write-" + core::crypto::to_hex(core::crypto::random_bytes(8)));
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EACCES || errno == EPERM || errno == EROFS) throw UpdateError("install_permission");
    throw_errno("write probe");
  }
  ::close(fd);
  ::unlink(probe.c_str());
}

// Copies the shipped installer to a new file: content, time stamps, mode 0700.
void copy_installer(const fs::path& from, const fs::path& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) throw_errno("open installer");
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
  if (out < 0) {
    const int error = errno;
    ::close(in);
    throw std::system_error(error, std::generic_category(), "create installer copy");
  }
  struct Closer {
    int a, b;
    ~Closer() { ::close(a), ::close(b); }
  } closer{in, out};
  std::string block(1 << 16, '\0');
  for (;;) {
    const ssize_t got = ::read(in, block.data(), block.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      throw_errno("read installer");
    }
    if (got == 0) break;
    for (ssize_t done = 0; done < got;) {
      const ssize_t written = ::write(out, block.data() + done, static_cast<std::size_t>(got - done));
      if (written < 0) {
        if (errno == EINTR) continue;
        throw_errno("write installer copy");
      }
      done += written;
    }
  }
  struct stat info {};
  if (::fstat(in, &info) == 0) {
    const timespec times[2] = {info.st_atim, info.st_mtim};
    ::futimens(out, times);
  }
  ::fchmod(out, 0700);
  if (::fsync(out) != 0) throw_errno("sync installer copy");
}

// The status the installer wrote for this install, or nothing (missing, half written, another nonce).
std::optional<core::Json> status_for(const fs::path& status, const std::string& nonce) {
  try {
    core::Json value = core::loads(platform::read_file(status));
    if (value.is_object() && value.contains("nonce") && value["nonce"] == nonce) return value;
  } catch (const std::exception&) {}
  return std::nullopt;
}

}  // namespace

void launch_installer(const core::Json& pending, core::Clock& clock, const core::Json& config) {
  const core::Json payload = validate_offer(pending.at("envelope"), config);
  const std::string sha256 = payload["sha256"].get<std::string>();
  const fs::path source = fs::canonical(pending.at("file").get<std::string>());
  const fs::path staging = fs::canonical(app::folder() / "updates");
  if (source.parent_path() != staging || source.filename() != sha256 + ".exe" || sha_file(source) != sha256)
    throw UpdateError("invalid_update");

  const fs::path target = fs::canonical(platform::process_executable());
  if (!platform::is_program_file(target)) throw UpdateError("invalid_update_target");
  probe_writable(target.parent_path());

  const std::string nonce = core::crypto::to_hex(core::crypto::random_bytes(12));
  const fs::path installer = staging / ("quorva-installer-" + nonce + ".exe");
  const fs::path status = staging / "update-result.json";
  const fs::path shipped = platform::program_root() / "assets" / "orlim" / "updater.exe";
  retry_file([&] { copy_installer(shipped, installer); }, "helper_copy", [&](double s) { clock.sleep(s); });

  // The program file is this process's own executable, so there is no second process to wait for.
  const std::string bootstrap = "0";
  std::unique_ptr<platform::Process> process;
  try {
    platform::SpawnRequest request;
    request.program = installer;
    request.arguments = {
        source.string(), target.string(), sha256, sha_file(target), std::to_string(platform::current_process_id()),
        bootstrap,       status.string(), nonce};
    request.working_folder = staging;
    request.new_session = true;
    process = platform::Process::spawn(request);
  } catch (const std::system_error&) {
    record_error("helper_start", std::current_exception());
    throw UpdateError("helper_blocked");
  } catch (const platform::PlatformError&) {
    record_error("helper_start", std::current_exception());
    throw UpdateError("helper_blocked");
  }

  const double deadline = clock.now() + kReportDeadline;
  while (clock.now() < deadline) {
    if (const auto reported = status_for(status, nonce)) {
      if ((*reported)["stage"] == "waiting_for_exit") {
        audit("installer_ready", {{"build", payload["build"]}});
        return;
      }
      const core::Json code = reported->value("code", core::Json(0));
      if (code.is_number_integer() && code.get<long long>() != 0)
        throw UpdateError("installer_" + std::to_string(code.get<long long>()));
    }
    if (const auto exit_status = process->wait(0)) throw UpdateError("installer_" + std::to_string(*exit_status));
    clock.sleep(kPollInterval);
  }
  if (process->running()) {
    process->terminate();
    process->wait(kTerminateGrace);
  }
  throw UpdateError("helper_start_timeout");
}

void launch_installer(const core::Json& pending) { launch_installer(pending, core::SteadyClock::instance()); }

void signal_update_ready(const std::string& event_name) {
  if (event_name.empty()) return;
  try {
    if (auto event = platform::NamedEvent::open(event_name, platform::local_app_data() / "QUORVA_FISH")) event->set();
  } catch (...) {
    // The new program runs whether or not the installer hears from it.
  }
}

}  // namespace update
