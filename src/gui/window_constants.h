#pragma once
// Where the window finds its own files, and the release it shows.
#include <filesystem>

#include "core/version.h"

namespace gui {

inline constexpr const char* VERSION = core::kVersion;

// The folder that holds the program (absolute, resolved).
std::filesystem::path ROOT();

// The window's own assets: ROOT/assets/orlim.
std::filesystem::path ART();

}  // namespace gui
