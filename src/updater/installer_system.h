#pragma once
// What the installer needs of the operating system, small enough for a scripted fake in tests.
// Error values are errno numbers; 0 means success.
#include <memory>
#include <optional>
#include <string>

namespace updater {

// A started program.
class StartedProgram {
 public:
  virtual ~StartedProgram() = default;
  // Waits at most `seconds` for the program to end; true once it has ended.
  virtual bool ended(double seconds) = 0;
  // Ends the program and waits at most `seconds` for it.
  virtual void terminate(double seconds) = 0;
};

// The ready event the new program sets.
class ReadyEvent {
 public:
  virtual ~ReadyEvent() = default;
  // Waits at most `seconds` for the event; true once it is set.
  virtual bool wait(double seconds) = 0;
};

class InstallerSystem {
 public:
  virtual ~InstallerSystem() = default;

  // The SHA-256 of a file as lower-case hex, read in 65536-byte blocks, or nothing with `error`.
  virtual std::optional<std::string> file_sha256(const std::string& path, int& error) = 0;
  // Waits for a process to end: true when it ended or does not exist; false with `error` 0 on
  // the time-out, or with the errno of a failed wait.
  virtual bool wait_for_process(unsigned long pid, double seconds, int& error) = 0;
  // Copies `from` to the new file `to` (refused when `to` exists), with the permission bits of
  // `like` and the owner's write bit, forced to disk.
  virtual int copy_new(const std::string& from, const std::string& to, const std::string& like) = 0;
  // Renames `from` over `to`, replacing it, and forces the folder to disk.
  virtual int move_replace(const std::string& from, const std::string& to) = 0;
  virtual int remove(const std::string& path) = 0;
  // Gives the owner write access when the file lacks it ("read-only" cleared); other bits kept.
  virtual void make_writable(const std::string& path) = 0;
  // Replaces the file `path` with `line` atomically (platform::write_atomic): best effort, failures
  // ignored.
  virtual void replace_file(const std::string& path, const std::string& line) = 0;
  // A new ready event of that name, or nothing when it cannot be made.
  virtual std::unique_ptr<ReadyEvent> create_ready_event(const std::string& name) = 0;
  // Sets (or with nothing removes) a variable of this process's environment.
  virtual void set_environment(const std::string& name, const std::optional<std::string>& value) = 0;
  // Starts the program without arguments, inheriting environment and working folder; nothing
  // when it cannot be started.
  virtual std::unique_ptr<StartedProgram> start_program(const std::string& path) = 0;
  virtual unsigned long process_id() = 0;
  // Milliseconds since boot.
  virtual unsigned long long tick_ms() = 0;
  virtual void sleep(double seconds) = 0;
};

}  // namespace updater
