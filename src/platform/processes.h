#pragma once
// Which program a process runs, and the rule that recognises the game client by it.
//
// Linux behaviour: the image name is the last component of /proc/<pid>/exe. When that program is
// a Wine loader (wine, wine64, wine-preloader, wine64-preloader), the process hosts a Windows
// program and the name is the last component of the Windows path in argv[0] of
// /proc/<pid>/cmdline (split at '\' and '/'). A process that cannot be examined (gone, or owned
// by another user) has no name.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Processes {
 public:
  virtual ~Processes() = default;
  // File name (last path component) of the program the process runs; nullopt when unreadable.
  virtual std::optional<std::string> image_name(long pid) = 0;
  // This process's own id.
  virtual long current_pid() = 0;
};

std::unique_ptr<Processes> make_processes();

// The image name rule: `exe_path` is the program file of the process, `cmdline` the raw
// NUL-separated argument list. Empty when no name can be formed.
std::string image_name_from(std::string_view exe_path, std::string_view cmdline);

// The game client rule: the lower-cased image file name begins with "ng_" and contains
// "gameprocess". Only the file name counts, never a folder of the path.
bool is_game_client_image(std::string_view image_name);

}  // namespace platform
