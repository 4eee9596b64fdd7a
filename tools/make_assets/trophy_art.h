#pragma once
// The trophy pictures of the trophies page, one per size class: a gold cup with a star, a silver
// cup and a bronze medal on its ribbon, RGBA on a transparent background. Deterministic.
#include <filesystem>

namespace trophy_art {

// Writes trophy_large.png, trophy_medium.png and trophy_small.png (336 x 184) into `folder`.
void write_trophy_art(const std::filesystem::path& folder);

}  // namespace trophy_art
