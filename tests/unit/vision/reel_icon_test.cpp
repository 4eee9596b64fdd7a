// Gate tables of the two fish icon tests on synthetic frames: a flat grey surround (so the border
// background is exact) with dark blocks placed relative to the tested point.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/reel/fish_icon.h"

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 160;

// A dark block at (dx, dy) from the integer point. With `area` set, pixels are taken away from the
// bottom right in reverse raster order, never from the top row or the first column: the bounding
// box stays and the rest stays connected.
struct Block {
  int dx, dy, w, h;
  int grey = 20;
  int area = 0;
};

struct IconCase {
  std::string name;
  double x, y;
  std::vector<Block> blocks;
  bool expected;
  int background = 120;
};

cv::Mat frame_with(const IconCase& c) {
  cv::Mat frame(kHeight, kWidth, CV_8UC3, cv::Scalar::all(c.background));
  const int px = static_cast<int>(c.x);
  const int py = static_cast<int>(c.y);
  for (const Block& b : c.blocks) {
    const cv::Rect box(px + b.dx, py + b.dy, b.w, b.h);
    frame(box).setTo(cv::Scalar::all(b.grey));
    int surplus = b.area > 0 ? b.w * b.h - b.area : 0;
    for (int r = box.y + box.height - 1; r > box.y && surplus > 0; --r)
      for (int col = box.x + box.width - 1; col > box.x && surplus > 0; --col, --surplus)
        frame.at<cv::Vec3b>(r, col) = cv::Vec3b::all(static_cast<uchar>(c.background));
    EXPECT_EQ(surplus, 0) << c.name << ": block too small for its area";
  }
  return frame;
}

template <typename Test>
void run_table(const std::vector<IconCase>& table, Test test) {
  for (int threads : {1, 2}) {
    cv::setNumThreads(threads);
    for (const IconCase& c : table) {
      const cv::Mat frame = frame_with(c);
      EXPECT_EQ(test(frame, c.x, c.y), c.expected) << c.name << " threads=" << threads;
    }
  }
  cv::setNumThreads(1);
}

// Lenient window around (100, 100): columns 85..115, rows 71..89; cx is checked against x itself.
TEST(FishIconPresent, GateTable) {
  const std::vector<IconCase> table{
      {"nominal icon", 100, 100, {{-8, -24, 16, 8}}, true},
      {"width 8", 100, 100, {{-4, -23, 8, 6}}, true},
      {"width 7", 100, 100, {{-4, -23, 7, 6}}, false},
      {"width 29", 100, 100, {{-14, -23, 29, 6}}, true},
      {"width 30 (touches the border)", 100, 100, {{-15, -23, 30, 6}}, false},
      {"height 4", 100, 100, {{-5, -22, 10, 4}}, true},
      {"height 3", 100, 100, {{-5, -22, 10, 3}}, false},
      {"height 17", 100, 100, {{-5, -28, 10, 17}}, true},
      {"height 18", 100, 100, {{-5, -28, 10, 18}}, false},
      {"area 20", 100, 100, {{-4, -22, 8, 4, 20, 20}}, true},
      {"area 19", 100, 100, {{-4, -22, 8, 4, 20, 19}}, false},
      {"centroid 7 columns right", 100, 100, {{3, -23, 9, 6}}, true},
      {"centroid 7.5 columns right", 100, 100, {{3, -23, 10, 6}}, false},
      {"centroid 7 columns of a fractional x", 100.5, 100, {{3, -23, 10, 6}}, true},
      {"grey equal to the threshold (120 - 9 > 85)", 100, 100, {{-8, -24, 16, 8, 85}}, false},
      {"grey just below the threshold", 100, 100, {{-8, -24, 16, 8, 84}}, true},
      {"dark surround 9: threshold 0", 100, 100, {{-8, -24, 16, 8, 0}}, false, 9},
      {"dark surround 10: threshold 1", 100, 100, {{-8, -24, 16, 8, 0}}, true, 10},
      {"y 23 leaves 13 rows", 100, 23, {{-5, -20, 10, 6}}, false},
      {"y 24 leaves 14 rows", 100, 24, {{-5, -21, 10, 6}}, true},
      {"x 3.9 truncates to 3: 19 columns", 3.9, 100, {{-1, -23, 9, 6}}, false},
      {"x 4 keeps 20 columns", 4, 100, {{-2, -23, 9, 6}}, true},
      {"x width - 5 keeps 20 columns", kWidth - 5, 100, {{-6, -23, 9, 6}}, true},
      {"x width - 4 leaves 19 columns", kWidth - 4, 100, {{-6, -23, 9, 6}}, false},
      {"y height + 15 keeps 14 rows", 100, kHeight + 15, {{-5, -25, 10, 6}}, true},
      {"y height + 16 leaves 13 rows", 100, kHeight + 16, {{-5, -26, 10, 6}}, false},
      // At x = 10 the window starts at column 0; the gate adds that column, not x - 15.
      {"clipped window, centroid 7 right", 10, 100, {{3, -23, 9, 6}}, true},
      {"clipped window, centroid 7.5 right", 10, 100, {{3, -23, 10, 6}}, false},
      {"point far outside", -1e12, 100, {}, false},
  };
  run_table(table, vision::fish_icon_present);
}

// Strict window around (100, 100): columns 75..125, rows 63..91; cx = column - 75, cy = row - 63.
TEST(StrictFishIcon, GateTable) {
  // Grey surrounds 40 wide that join the icon at the higher threshold only.
  const Block ring8{-20, -30, 40, 10, 8};
  const Block ring50{-20, -30, 40, 10, 50};
  const std::vector<IconCase> table{
      {"nominal icon", 100, 100, {{-8, -28, 16, 8}}, true},
      {"width 12", 100, 100, {{-6, -28, 12, 8}}, true},
      {"width 11", 100, 100, {{-6, -28, 11, 8}}, false},
      {"width 30", 100, 100, {{-15, -28, 30, 8}}, true},
      {"width 31", 100, 100, {{-15, -28, 31, 8}}, false},
      {"height 6", 100, 100, {{-8, -27, 16, 6}}, true},
      {"height 5", 100, 100, {{-8, -27, 16, 5}}, false},
      {"height 18", 100, 100, {{-8, -33, 16, 18}}, true},
      {"height 19", 100, 100, {{-8, -33, 16, 19}}, false},
      {"area 45", 100, 100, {{-6, -27, 12, 6, 20, 45}}, true},
      {"area 44", 100, 100, {{-6, -27, 12, 6, 20, 44}}, false},
      {"area 350", 100, 100, {{-15, -33, 30, 18, 20, 350}}, true},
      {"area 351", 100, 100, {{-15, -33, 30, 18, 20, 351}}, false},
      {"cx 17", 100, 100, {{-14, -28, 13, 8}}, true},
      {"cx 16", 100, 100, {{-15, -28, 13, 8}}, false},
      {"cx 33", 100, 100, {{2, -28, 13, 8}}, true},
      {"cx 34", 100, 100, {{3, -28, 13, 8}}, false},
      {"cy 7", 100, 100, {{-8, -33, 16, 7}}, true},
      {"cy 6", 100, 100, {{-8, -34, 16, 7}}, false},
      {"cy 23", 100, 100, {{-8, -17, 16, 7}}, true},
      {"cy 24", 100, 100, {{-8, -16, 16, 7}}, false},
      // Half to even: 101.5 rounds to 102 (cx 33 for the block's centre column 110); 100.5 to 100.
      {"x 101.5 rounds to 102", 101.5, 100, {{3, -28, 13, 8}}, true},
      {"x 100.5 rounds to 100 (cx 34)", 100.5, 100, {{3, -28, 13, 8}}, false},
      {"window from column 0", 25, 100, {{-8, -28, 16, 8}}, true},
      {"window left of the frame", 24, 100, {{-8, -28, 16, 8}}, false},
      {"window to the last column", kWidth - 26, 100, {{-8, -28, 16, 8}}, true},
      {"window right of the frame", kWidth - 25, 100, {{-8, -28, 16, 8}}, false},
      {"window from row 0", 100, 37, {{-8, -28, 16, 8}}, true},
      {"window above the frame", 100, 36, {{-8, -28, 16, 8}}, false},
      {"window to the last row", 100, kHeight + 8, {{-8, -28, 16, 8}}, true},
      {"window below the frame", 100, kHeight + 9, {}, false},
      // Background 22 skips the first threshold (4); the second (12) joins icon and ring.
      {"background 22: first threshold skipped", 100, 100, {ring8, {-6, -28, 12, 6, 2}}, false, 22},
      {"background 23: first threshold 5 finds the icon", 100, 100, {ring8, {-6, -28, 12, 6, 2}}, true, 23},
      {"background 14: both thresholds skipped", 100, 100, {{-8, -28, 16, 8, 0}}, false, 14},
      {"background 15: second threshold 5", 100, 100, {{-8, -28, 16, 8, 0}}, true, 15},
      // At 65 the ring (grey 50) joins the icon (40 wide); at 35 the icon stands alone.
      {"second threshold separates the icon", 100, 100, {ring50, {-8, -28, 16, 8}}, true},
      {"ring alone fails both thresholds", 100, 100, {ring50}, false},
  };
  run_table(table, vision::strict_fish_icon);
}

}  // namespace
