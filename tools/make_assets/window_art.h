#pragma once
// The window's own pictures: the sidebar's lake at night, the fishing page's banner (its content at
// the top, where a wide strip shows it) and the program icon with the product mark at 16, 32 and 48
// pixels. Drawn with Qt's painter; deterministic.
#include <filesystem>

namespace window_art {

// Writes activation_lake.png, fishing_header.png and quorva_orlim.ico into `folder`.
void write_window_art(const std::filesystem::path& folder);

}  // namespace window_art
