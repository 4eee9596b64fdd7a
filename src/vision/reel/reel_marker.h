#pragma once
// Reel HUD geometry around a reel anchor and the record of one fish marker candidate, shared by the
// one-frame reel detection, its bar searches and the reel reading.
#include <array>

namespace vision {

// The reel crop: image rows y - 65 .. y - 6 and columns x - 50 .. x + 249 of the reel anchor (x, y).
// Readings give columns relative to x (crop column - 50) and rows relative to y (crop row - 65).
inline constexpr int kReelCropLeft = 50;  // anchor column minus crop column 0
inline constexpr int kReelCropTop = 65;   // anchor row minus crop row 0
inline constexpr int kReelCropWidth = 300;
inline constexpr int kReelCropHeight = 60;
// Crop rows within which the fish marker's centroid is searched (both included).
inline constexpr double kMarkerRowMin = 22.0;
inline constexpr double kMarkerRowMax = 36.0;

// One coloured component of the reel crop that passed the marker shape test, in crop coordinates.
struct MarkerCandidate {
  double marker_quality = 0.0;  // ranking value
  int area = 0;                 // pixel count
  double center_x = 0.0;        // centroid column
  double center_y = 0.0;        // centroid row
  int left = 0;                 // bounding box
  int width = 0;
  int top = 0;
  int height = 0;
  int index = 0;                      // component label (1 upward)
  bool icon = false;                  // the fish icon stands above it
  std::array<double, 3> hsv_value{};  // median hue (0..179), saturation, value of its pixels
};

// The width argument of the reel detection: none, "forbid the overlay road", or a learnt width.
// A plain optional<double> cannot tell "forbid" from a number, so the three states are explicit.
struct BarWidthArg {
  enum class Kind { none, forbid_overlay, value };
  Kind kind = Kind::none;
  double width = 0.0;  // meaningful only for Kind::value (0 is a value and takes the overlay road)

  static BarWidthArg none() { return {}; }
  static BarWidthArg forbid_overlay() { return {Kind::forbid_overlay, 0.0}; }
  static BarWidthArg of(double w) { return {Kind::value, w}; }
  bool is_none() const { return kind == Kind::none; }
  bool forbids_overlay() const { return kind == Kind::forbid_overlay; }
  bool has_value() const { return kind == Kind::value; }
};

// Allowed bar centres, both ends included, in crop columns.
struct BarRange {
  double low = 0.0;
  double high = 0.0;
};

}  // namespace vision
