#pragma once
// Per-user folders of the XDG base directory rules, and the runtime folder of named objects.
#include <filesystem>
#include <string>
#include <string_view>

namespace platform::posix {

// $HOME when set and not empty, else the home folder of the user's account entry.
// Throws PlatformError("no_home") when neither exists.
std::filesystem::path home_folder();

// The value of `variable` when it is an absolute path, else home_folder() / home_relative.
std::filesystem::path xdg_folder(const char* variable, const char* home_relative);

// The folder of named mutexes and events: $XDG_RUNTIME_DIR/QUORVA_FISH (created with mode 0700)
// when XDG_RUNTIME_DIR is absolute, else `fallback_folder` (created when missing). A path that
// is not a folder or names a folder of another user is refused with PlatformError(code).
std::filesystem::path runtime_folder(const std::filesystem::path& fallback_folder, const std::string& code);

// `name` as a safe file name: ASCII letters, digits, '-' and '_' kept, everything else '_',
// followed by `suffix`.
std::string object_file_name(std::string_view name, std::string_view suffix);

// Checks an open descriptor: a regular file owned by the effective user.
bool is_own_regular_file(int fd);

}  // namespace platform::posix
