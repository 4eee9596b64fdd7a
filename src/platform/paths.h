#pragma once
// Where the program and the user's data live.
#include <filesystem>

namespace platform {

// The per-user application data root.
// Linux: $LOCALAPPDATA verbatim when the variable is set (an empty value gives the empty path, so
// callers build relative paths from it); else $XDG_DATA_HOME when it is an absolute path; else
// ~/.local/share, where ~ is $HOME when set and not empty, else the home folder of the user's
// account entry. Throws PlatformError("no_home") when no home folder can be found.
std::filesystem::path local_app_data();

// The running program's own file. Linux: /proc/self/exe resolved to its target.
// Throws PlatformError("process_executable") when the link cannot be read.
std::filesystem::path process_executable();

// The program folder: the folder of process_executable(), unless a test executable has set an
// override with set_program_root_override (nothing else changes it). Thread-safe.
std::filesystem::path program_root();

// Makes program_root() return `path` from now on; an empty path removes the override. For tests.
void set_program_root_override(const std::filesystem::path& path);

// Whether both paths name the same file (same device and inode, symbolic links followed).
// False when either of them cannot be examined.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace platform
