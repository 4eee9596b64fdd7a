#pragma once
// A named manual-reset event shared by processes of the user's session.
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/native_handle.h"

namespace platform {

// Linux: the file "<name>.event" in the runtime folder (the same folder and the same name rules
// as NamedMutex); its first byte is '1' once the event is set, and the file is empty while it is
// not. Files are opened O_NOFOLLOW|O_CLOEXEC, and only a regular file of the user is accepted.
// The event stays set once set (manual reset; there is no reset). The creator removes the file
// when its object ends; objects opened before that keep working on the removed file, later
// opens find nothing.
class NamedEvent {
 public:
  // Creates the event not set, or opens it with its state when it already exists. Throws
  // PlatformError("named_event") when it can neither be created nor opened.
  static NamedEvent create(std::string_view name, const std::filesystem::path& fallback_folder);
  // Opens an existing event; std::nullopt when there is none or it cannot be opened.
  static std::optional<NamedEvent> open(std::string_view name, const std::filesystem::path& fallback_folder);

  NamedEvent(NamedEvent&& other) noexcept;
  NamedEvent& operator=(NamedEvent&& other) noexcept;
  NamedEvent(const NamedEvent&) = delete;
  NamedEvent& operator=(const NamedEvent&) = delete;
  ~NamedEvent();

  // Sets the event for every holder. Throws PlatformError("named_event") when the write fails.
  void set();
  bool is_set() const;
  // Waits until the event is set or `timeout_seconds` have passed (0: just look); true when set.
  // Woken through inotify on the event file, and it looks again at least every 100 ms.
  bool wait(double timeout_seconds) const;

  const std::filesystem::path& path() const noexcept { return path_; }

 private:
  NamedEvent(std::filesystem::path path, UniqueHandle file, bool owner) noexcept;
  void close() noexcept;

  std::filesystem::path path_;
  UniqueHandle file_;
  bool owner_ = false;  // this object created the file and removes it
};

}  // namespace platform
