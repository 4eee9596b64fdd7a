#pragma once
// The installer's system layer on POSIX: files through the platform's files (digest, copy to a new
// file, rename with a folder sync, atomic replacement), processes through the platform's Process and
// pidfd waits, the ready event as the platform's NamedEvent.
#include "updater/installer_system.h"

namespace updater {

class PosixInstallerSystem final : public InstallerSystem {
 public:
  std::optional<std::string> file_sha256(const std::string& path, int& error) override;
  bool wait_for_process(unsigned long pid, double seconds, int& error) override;
  int copy_new(const std::string& from, const std::string& to, const std::string& like) override;
  int move_replace(const std::string& from, const std::string& to) override;
  int remove(const std::string& path) override;
  void make_writable(const std::string& path) override;
  void replace_file(const std::string& path, const std::string& line) override;
  std::unique_ptr<ReadyEvent> create_ready_event(const std::string& name) override;
  void set_environment(const std::string& name, const std::optional<std::string>& value) override;
  std::unique_ptr<StartedProgram> start_program(const std::string& path) override;
  unsigned long process_id() override;
  unsigned long long tick_ms() override;
  void sleep(double seconds) override;
};

}  // namespace updater
