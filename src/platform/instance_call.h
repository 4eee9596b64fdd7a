#pragma once
// The call by which a second start of the GUI reaches the one that runs: the running GUI listens,
// a second start calls and ends; the running GUI then comes back to the front.
#include <filesystem>
#include <string_view>

#include "platform/native_handle.h"

namespace platform {

// Linux: a local stream socket "<name>.sock" in the runtime folder of the named mutexes
// ($XDG_RUNTIME_DIR/QUORVA_FISH, mode 0700, else `fallback_folder`), so only the same user reaches
// it. Made by the holder of the single-instance mutex only, so a socket file left by a program that
// ended is stale and is replaced. Every connection is one call; nothing is read from it.
class InstanceListener {
 public:
  // Throws PlatformError("instance_call") when the socket cannot be made.
  InstanceListener(std::string_view name, const std::filesystem::path& fallback_folder);
  ~InstanceListener();  // closes the socket and removes its file
  InstanceListener(const InstanceListener&) = delete;
  InstanceListener& operator=(const InstanceListener&) = delete;

  // Readable while a call waits (for the caller's event loop).
  int descriptor() const noexcept { return socket_.get(); }
  // Takes every waiting call without blocking; returns how many there were.
  int take_calls();
  const std::filesystem::path& path() const noexcept { return path_; }

 private:
  std::filesystem::path path_;
  UniqueHandle socket_;
};

// Calls the running GUI's listener of that name; false when none answers (also when the runtime
// folder cannot be used).
bool call_running_instance(std::string_view name, const std::filesystem::path& fallback_folder) noexcept;

}  // namespace platform
