#pragma once
// The ten pictures of the equipment screens, drawn by the scene painter and checked against what
// the menu vision needs of them before they are written.
#include <filesystem>

namespace rod_assets {

// Writes folder / "rod" / *.png; throws std::runtime_error naming the first check that fails.
void write_rod_assets(const std::filesystem::path& folder);

}  // namespace rod_assets
