#pragma once
// Whether bytes begin like a program file that this platform runs.
#include <cstddef>
#include <filesystem>
#include <string_view>

namespace platform {

// The number of leading bytes is_program_image looks at.
inline constexpr std::size_t kProgramImageMagicSize = 4;

// Linux: the ELF magic "\x7fELF".
bool is_program_image(std::string_view leading_bytes);

// Whether `path` names a program file this platform can start. Linux: an existing regular file
// (links followed) that the user may execute.
bool is_program_file(const std::filesystem::path& path);

}  // namespace platform
