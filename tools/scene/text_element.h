#pragma once
// The painter's one text element: UTF-8 text drawn with a real font (FreeType) from the Debian
// font packages, so that text recognition sees letters as a game draws them.
#include <string>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

namespace scene {

enum class TextFont {
  sans,        // DejaVu Sans (fonts-dejavu-core)
  sans_bold,   // DejaVu Sans Bold (fonts-dejavu-core)
  inter,       // Inter Regular (fonts-inter)
  inter_bold,  // Inter Bold (fonts-inter)
  // Further faces for varied title sets.
  sans_condensed,       // DejaVu Sans Condensed (fonts-dejavu-extra)
  sans_condensed_bold,  // DejaVu Sans Condensed Bold (fonts-dejavu-extra)
  sans_light,           // DejaVu Sans ExtraLight (fonts-dejavu-extra)
  inter_thin,           // Inter Thin (fonts-inter)
  inter_light,          // Inter Light (fonts-inter)
  inter_medium,         // Inter Medium (fonts-inter)
  inter_semibold,       // Inter SemiBold (fonts-inter)
  inter_black,          // Inter Black (fonts-inter)
};

struct TextStyle {
  TextFont font = TextFont::sans_bold;
  int height = 40;                   // font height in pixels
  cv::Scalar colour{235, 235, 235};  // B, G, R
  int outline = 0;                   // width of a dark rim around the letters; 0: none
  cv::Scalar outline_colour{20, 20, 20};
};

// Draws `utf8` with the top-left corner of its box at `top_left`. Throws std::runtime_error naming
// the font package when the font file is missing.
void draw_text(cv::Mat& frame, const std::string& utf8, cv::Point top_left, const TextStyle& style);

// Width of the text as drawn, and the height of its line (letters may reach below it).
cv::Size text_box(const std::string& utf8, const TextStyle& style);

}  // namespace scene
