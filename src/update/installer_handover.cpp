#include "update/installer_handover.h"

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

// Makes and removes a file in the program folder; a refusal means the program file cannot be replaced.
void probe_writable(const fs::path& folder) {
  const fs::path probe = folder / (".quorva-write-" + core::crypto::to_hex(core::crypto::random_bytes(8)));
  try {
    const platform::OutputFile made(probe, platform::OutputFile::Mode::create_new);
  } catch (const std::system_error& e) {
    const int error = e.code().value();
    if (error == EACCES || error == EPERM || error == EROFS) throw UpdateError("install_permission");
    throw;
  }
  std::error_code ignored;
  fs::remove(probe, ignored);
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
  if (source.parent_path() != staging || source.filename() != sha256 + ".exe" ||
      platform::file_sha256(source) != sha256)
    throw UpdateError("invalid_update");

  const fs::path target = fs::canonical(platform::process_executable());
  if (!platform::is_program_file(target)) throw UpdateError("invalid_update_target");
  probe_writable(target.parent_path());

  const std::string nonce = core::crypto::to_hex(core::crypto::random_bytes(12));
  const fs::path installer = staging / ("quorva-installer-" + nonce + ".exe");
  const fs::path status = staging / "update-result.json";
  const fs::path shipped = platform::program_root() / "assets" / "orlim" / "updater.exe";
  // The shipped installer's content and time stamps, runnable by the user alone.
  retry_file([&] { platform::copy_to_new_file(shipped, installer, fs::perms::owner_all, platform::CopyTimes::kept); },
             "helper_copy", [&](double s) { clock.sleep(s); });

  // The program file is this process's own executable, so there is no second process to wait for.
  const std::string bootstrap = "0";
  std::unique_ptr<platform::Process> process;
  try {
    platform::SpawnRequest request;
    request.program = installer;
    request.arguments = {source.string(),
                         target.string(),
                         sha256,
                         platform::file_sha256(target),
                         std::to_string(platform::current_process_id()),
                         bootstrap,
                         status.string(),
                         nonce};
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
