#pragma once
// The bite line of the hook minigame: a dark strip just above the hook word with a bright vertical
// needle near its middle and white bite waves (and small pulses) running leftwards along it.
//
// Geometry relative to the hook word's anchor (the top-left corner of its plate): the strip covers
// rows anchor.y-49 .. anchor.y-17 and columns anchor.x .. anchor.x+299; its centre row (strip row
// 16) carries the coloured line. A wave column of height h is white over h rows about the centre
// row: odd h as one run centred on row 16, even h as the run of h+1 rows with strip row 17 left
// dark, so that h white rows lie symmetrically about the line.
#include <vector>

#include <opencv2/core/mat.hpp>

namespace scene {

inline constexpr int kBiteLineColumns = 300;
inline constexpr int kBiteLineRows = 33;
inline constexpr int kBiteLineTopAboveAnchor = 49;  // first strip row = anchor.y - 49
inline constexpr int kBiteLineCentreRow = 16;       // strip row of the line
inline constexpr int kBiteLinePlateGrey = 36;       // the strip's dark plate

struct NeedleColumn {
  int column;  // strip column
  int grey;    // grey level over the full strip height
};

struct BiteWave {
  int left = 0;              // strip column of heights[0]
  std::vector<int> heights;  // white rows per column, 0..33, left to right
  int shade = 235;           // grey level of its white pixels
};

struct BiteLine {
  // Three columns centred on strip column 152.
  std::vector<NeedleColumn> needle{{151, 210}, {152, 245}, {153, 210}};
  std::vector<BiteWave> waves;  // drawn in order, the needle over them
};

// A wave of equal columns; small pulses are narrow low ones, e.g. flat_wave(40, 4, 7, 200).
BiteWave flat_wave(int left, int width, int height, int shade = 235);
// A wave rising from both ends to `height` in its middle (half a sine period).
BiteWave hump_wave(int left, int width, int height, int shade = 235);
// Bright bars two columns wide with one empty column between them, starting with a bar.
BiteWave barred_wave(int left, int width, int height, int shade = 235);

// Draws the strip, its line, the waves (clipped to the strip) and the needle onto the BGR frame at
// the hook word's anchor; parts outside the frame are left out.
void draw_bite_line(cv::Mat& frame, cv::Point hook_anchor, const BiteLine& line);

// The line with every wave moved `columns` to the left; columns that leave the strip's left end
// are dropped, and so are waves left without columns.
BiteLine shifted_left(const BiteLine& line, int columns);

// The line after `seconds` of waves travelling leftwards at `pixels_per_second` (whole columns,
// halves to even).
BiteLine after_seconds(const BiteLine& line, double seconds, double pixels_per_second);

}  // namespace scene
