// qf-updater-faults: the installer's run logic over the real POSIX system layer with one injected
// fault and short waits, for tests that need stages a healthy system never reaches.
//   QF_FAULT_OP      "copy", "move", "remove" or "wait": the operation that fails
//   QF_FAULT_PATH    the failing call's path must end with one of these texts, separated by "|"
//                    ("" for any path; "wait" ignores it)
//   QF_FAULT_ERRNO   the errno it fails with
//   QF_FAULT_CALLS   how many matching calls fail, from the first (0: every one)
// Waits for processes and for the ready event are cut to a few milliseconds.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "updater/installer_run.h"
#include "updater/posix_installer_system.h"

namespace {

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

class QuickProgram final : public updater::StartedProgram {
 public:
  explicit QuickProgram(std::unique_ptr<updater::StartedProgram> inner) : inner_(std::move(inner)) {}
  bool ended(double seconds) override { return inner_->ended(std::min(seconds, 0.002)); }
  void terminate(double seconds) override { inner_->terminate(seconds); }

 private:
  std::unique_ptr<updater::StartedProgram> inner_;
};

class QuickEvent final : public updater::ReadyEvent {
 public:
  explicit QuickEvent(std::unique_ptr<updater::ReadyEvent> inner) : inner_(std::move(inner)) {}
  bool wait(double seconds) override { return inner_->wait(std::min(seconds, 0.002)); }

 private:
  std::unique_ptr<updater::ReadyEvent> inner_;
};

class FaultySystem final : public updater::InstallerSystem {
 public:
  FaultySystem()
      : op_(env("QF_FAULT_OP")),
        path_(env("QF_FAULT_PATH")),
        errno_(std::atoi(env("QF_FAULT_ERRNO").c_str())),
        calls_(std::atoi(env("QF_FAULT_CALLS").c_str())) {}

  std::optional<std::string> file_sha256(const std::string& path, int& error) override {
    return real_.file_sha256(path, error);
  }
  bool wait_for_process(unsigned long pid, double seconds, int& error) override {
    if (fails("wait", "")) {
      error = errno_;
      return false;
    }
    return real_.wait_for_process(pid, std::min(seconds, 5.0), error);
  }
  int copy_new(const std::string& from, const std::string& to, const std::string& like) override {
    return fails("copy", to) ? errno_ : real_.copy_new(from, to, like);
  }
  int move_replace(const std::string& from, const std::string& to) override {
    return fails("move", from) ? errno_ : real_.move_replace(from, to);
  }
  int remove(const std::string& path) override { return fails("remove", path) ? errno_ : real_.remove(path); }
  void make_writable(const std::string& path) override { real_.make_writable(path); }
  void replace_file(const std::string& path, const std::string& line) override { real_.replace_file(path, line); }
  std::unique_ptr<updater::ReadyEvent> create_ready_event(const std::string& name) override {
    auto event = real_.create_ready_event(name);
    return event ? std::make_unique<QuickEvent>(std::move(event)) : nullptr;
  }
  void set_environment(const std::string& name, const std::optional<std::string>& value) override {
    real_.set_environment(name, value);
  }
  std::unique_ptr<updater::StartedProgram> start_program(const std::string& path) override {
    auto program = real_.start_program(path);
    return program ? std::make_unique<QuickProgram>(std::move(program)) : nullptr;
  }
  unsigned long process_id() override { return real_.process_id(); }
  unsigned long long tick_ms() override { return real_.tick_ms(); }
  void sleep(double seconds) override { real_.sleep(std::min(seconds, 0.01)); }

 private:
  bool fails(const std::string& op, const std::string& path) {
    if (op != op_) return false;
    if (!path_.empty() && op != "wait") {
      bool matched = false;
      for (std::size_t start = 0; start <= path_.size();) {
        const std::size_t end = std::min(path_.find('|', start), path_.size());
        const std::string suffix = path_.substr(start, end - start);
        matched = matched || (path.size() >= suffix.size() &&
                              path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0);
        start = end + 1;
      }
      if (!matched) return false;
    }
    ++seen_;
    return calls_ == 0 || seen_ <= calls_;
  }

  updater::PosixInstallerSystem real_;
  std::string op_, path_;
  int errno_, calls_;
  int seen_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv, argv + argc);
  FaultySystem system;
  return updater::run_installer(arguments, system);
}
