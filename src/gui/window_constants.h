#pragma once
// Where the window finds its own files, and the release it shows.
#include <filesystem>

namespace gui {

inline constexpr char VERSION[] = "0.18.4";

// The folder that holds the program (absolute, resolved).
std::filesystem::path ROOT();

// The window's own assets: ROOT/assets/orlim.
std::filesystem::path ART();

}  // namespace gui
