#pragma once
// Whether bytes begin like a program file that this platform runs.
#include <cstddef>
#include <string_view>

namespace platform {

// The number of leading bytes is_program_image looks at.
inline constexpr std::size_t kProgramImageMagicSize = 4;

// Linux: the ELF magic "\x7fELF".
bool is_program_image(std::string_view leading_bytes);

}  // namespace platform
