#include "updater/installer_run.h"

#include <cerrno>
#include <optional>

#include "core/json.h"
#include "core/pyjson.h"
#include "core/text.h"

namespace updater {
namespace {

constexpr std::size_t kMaxNonceCodePoints = 100;
constexpr std::size_t kMaxTargetPath = 32000;
constexpr double kProcessWait = 90.0;
constexpr int kCopyTries = 40;
constexpr int kMoveAttempts = 60;
constexpr int kDeleteTries = 100;
constexpr int kReadySlices = 450;  // of 0.1 s: 45 s
constexpr double kTerminateWait = 5.0;
constexpr const char* kReadyVariable = "QUORVA_UPDATE_READY";

bool same_hex(const std::string& a, const std::string& b) { return core::ascii_lower(a) == core::ascii_lower(b); }

class Run {
 public:
  Run(const std::vector<std::string>& arguments, InstallerSystem& system) : args_(arguments), system_(system) {}

  int go() {
    if (args_.size() != 7 && args_.size() != 9) return kExitBadCommandLine;
    if (args_.size() == 9) {
      status_ = args_[7];
      nonce_ = args_[8];
      // The nonce comes back to the program inside JSON text, which only holds UTF-8.
      if (!core::is_valid_utf8(*nonce_) || core::cp_length(*nonce_) > kMaxNonceCodePoints) return kExitBadCommandLine;
    }
    const std::string& source = args_[1];
    const std::string& target = args_[2];
    const std::string pending = target + ".quorva-pending";
    const std::string backup = target + ".quorva-backup";

    int error = 0;
    if (!hash_matches(source, args_[3], error)) return finish("source_verification_failed", 3, error);
    write_status("waiting_for_exit", 0, 0);
    if (!wait_for(args_[5], error) || !wait_for(args_[6], error)) return finish("wait_timeout", 4, error);
    if (!hash_matches(target, args_[4], error)) return finish("target_changed", 5, error, target);
    if (target.size() > kMaxTargetPath) return finish("target_path", 6, 0);

    if (!make_pending_copy(source, pending, target, error)) {
      system_.remove(pending);
      return finish("copy_failed", 7, error, target);
    }
    system_.make_writable(target);
    write_status("replacing", 0, 0);
    if (const int moved = move_with_retry(target, backup); moved != 0) {
      system_.remove(pending);
      return finish("replace_blocked", 8, moved, target);
    }
    if (const int moved = move_with_retry(pending, target); moved != 0) {
      if (const int back = move_with_retry(backup, target); back != 0) return finish("rollback_failed", 11, back);
      system_.make_writable(target);
      return finish("replace_failed", 9, moved, target);
    }
    system_.make_writable(target);

    const std::string event_name =
        "Local\\QUORVA_UPDATE_READY_" + std::to_string(system_.process_id()) + "_" + std::to_string(system_.tick_ms());
    std::unique_ptr<ReadyEvent> event = system_.create_ready_event(event_name);
    system_.set_environment(kReadyVariable, event_name);
    write_status("starting", 0, 0);
    if (event && wait_for_ready(target, *event)) {
      system_.remove(backup);
      system_.remove(source);
      return finish("installed", 0, 0);
    }
    event.reset();
    return roll_back(target, backup);
  }

 private:
  int roll_back(const std::string& target, const std::string& backup) {
    system_.set_environment(kReadyVariable, std::nullopt);
    for (int attempt = 0; attempt < kDeleteTries; ++attempt) {
      const int removed = system_.remove(target);
      if (removed == 0 || removed == ENOENT) break;
      system_.sleep(0.05);
    }
    if (const int moved = move_with_retry(backup, target); moved != 0) return finish("rollback_failed", 11, moved);
    system_.make_writable(target);
    return finish("rolled_back", 10, 0, target);
  }

  // Starts the new program and waits for its ready event or its end; the event wins a tie.
  bool wait_for_ready(const std::string& target, ReadyEvent& event) {
    std::unique_ptr<StartedProgram> program = system_.start_program(target);
    if (!program) return false;
    for (int slice = 0; slice < kReadySlices; ++slice) {
      if (event.wait(0.05)) return true;
      if (program->ended(0.05)) {
        if (event.wait(0)) return true;
        break;
      }
    }
    program->terminate(kTerminateWait);
    return false;
  }

  bool hash_matches(const std::string& path, const std::string& expected, int& error) {
    error = 0;
    const std::optional<std::string> digest = system_.file_sha256(path, error);
    return digest && expected.size() == 64 && same_hex(*digest, expected);
  }

  // A process id read as C's strtoul reads it: leading blanks, digits up to the first other
  // character, 0 when there are none.
  bool wait_for(const std::string& text, int& error) {
    error = 0;
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    unsigned long pid = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) pid = pid * 10 + (text[i] - '0');
    if (pid == 0) return true;
    return system_.wait_for_process(pid, kProcessWait, error);
  }

  bool make_pending_copy(const std::string& source, const std::string& pending, const std::string& target, int& error) {
    for (int attempt = 0; attempt < kCopyTries; ++attempt) {
      system_.remove(pending);
      error = system_.copy_new(source, pending, target);
      if (error == 0) return hash_matches(pending, args_[3], error);
      if (attempt + 1 < kCopyTries) system_.sleep(0.1);
    }
    return false;
  }

  // 0, or the errno of the last attempt. Access, busy and permission refusals are tried again.
  int move_with_retry(const std::string& from, const std::string& to) {
    int error = 0;
    for (int attempt = 0; attempt < kMoveAttempts; ++attempt) {
      error = system_.move_replace(from, to);
      if (error == 0) return 0;
      if (error != EACCES && error != EPERM && error != EBUSY) return error;
      if (attempt + 1 < kMoveAttempts) system_.sleep(0.1);
    }
    return error;
  }

  int finish(const char* stage, int code, int error, const std::optional<std::string>& restart = std::nullopt) {
    write_status(stage, code, static_cast<unsigned long>(error));
    if (restart) system_.start_program(*restart);  // started and let go
    return code;
  }

  void write_status(const char* stage, int code, unsigned long winerror) {
    if (status_) system_.replace_file(*status_, status_line(stage, code, winerror, *nonce_));
  }

  const std::vector<std::string>& args_;
  InstallerSystem& system_;
  std::optional<std::string> status_;
  std::optional<std::string> nonce_;
};

}  // namespace

std::string status_line(const std::string& stage, int code, unsigned long winerror, const std::string& nonce) {
  core::Json status = core::Json::object();
  status["stage"] = stage;
  status["code"] = code;
  status["winerror"] = static_cast<std::uint32_t>(winerror & 0xffffffffUL);
  status["nonce"] = nonce;
  core::DumpOptions options = core::DumpOptions::compact();
  options.ensure_ascii = false;
  return core::dumps(status, options);
}

int run_installer(const std::vector<std::string>& arguments, InstallerSystem& system) {
  return Run(arguments, system).go();
}

}  // namespace updater
