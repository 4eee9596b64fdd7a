#pragma once
// The line-length reader's assets: the glyph bank line_digits.npz, cut from painted readouts with
// the readers' own binarisations (the fixed threshold, the daylight thresholds and the local
// contrast thresholds, each on the looks it serves), and the lock label templates line_locked.png and
// line_unlocked.png, cut from painted labels.
#include <filesystem>

#include <opencv2/core/mat.hpp>

#include "vision/npz.h"

namespace line_assets {

// Arrays "glyphs" (N x 28 x 16, float32 0/1), "labels" (N x <U1) and "ratios" (N, float64).
vision::NpzArchive make_glyph_bank();

// The grey template of the lock label, as a night readout shows it.
cv::Mat lock_template(bool locked);

// Writes line_digits.npz, line_locked.png and line_unlocked.png into `folder`.
void write_line_assets(const std::filesystem::path& folder);

}  // namespace line_assets
