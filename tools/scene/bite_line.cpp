#include "scene/bite_line.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace scene {
namespace {

const cv::Vec3b kPlate(kBiteLinePlateGrey, kBiteLinePlateGrey, kBiteLinePlateGrey);
const cv::Vec3b kLine(190, 140, 40);  // coloured, so the line itself is never white

cv::Vec3b grey(int level) {
  const auto v = static_cast<uchar>(std::clamp(level, 0, 255));
  return {v, v, v};
}

void put(cv::Mat& frame, cv::Point origin, int strip_row, int strip_column, const cv::Vec3b& colour) {
  const int r = origin.y + strip_row;
  const int c = origin.x + strip_column;
  if (r < 0 || c < 0 || r >= frame.rows || c >= frame.cols) return;
  frame.at<cv::Vec3b>(r, c) = colour;
}

void draw_wave_column(cv::Mat& frame, cv::Point origin, int column, int height, const cv::Vec3b& colour) {
  height = std::clamp(height, 0, kBiteLineRows);
  if (height == 0) return;
  if (height % 2 == 1) {
    const int half = (height - 1) / 2;
    for (int r = kBiteLineCentreRow - half; r <= kBiteLineCentreRow + half; ++r) put(frame, origin, r, column, colour);
    return;
  }
  const int reach = (height - 2) / 2;  // rows beyond the two middle rows on each side
  for (int r = kBiteLineCentreRow - 1 - reach; r <= kBiteLineCentreRow + 1 + reach; ++r)
    if (r != kBiteLineCentreRow + 1) put(frame, origin, r, column, colour);
}

}  // namespace

BiteWave flat_wave(int left, int width, int height, int shade) {
  return {left, std::vector<int>(static_cast<std::size_t>(std::max(width, 0)), height), shade};
}

BiteWave hump_wave(int left, int width, int height, int shade) {
  BiteWave w{left, {}, shade};
  for (int i = 0; i < width; ++i) {
    const double s = std::sin(std::numbers::pi * (i + 0.5) / width);
    w.heights.push_back(std::max(1, static_cast<int>(std::lround(height * s))));
  }
  return w;
}

BiteWave barred_wave(int left, int width, int height, int shade) {
  BiteWave w{left, {}, shade};
  for (int i = 0; i < width; ++i) w.heights.push_back(i % 3 == 2 ? 0 : height);
  return w;
}

void draw_bite_line(cv::Mat& frame, cv::Point hook_anchor, const BiteLine& line) {
  CV_Assert(frame.type() == CV_8UC3);
  const cv::Point origin(hook_anchor.x, hook_anchor.y - kBiteLineTopAboveAnchor);
  for (int r = 0; r < kBiteLineRows; ++r)
    for (int c = 0; c < kBiteLineColumns; ++c) put(frame, origin, r, c, r == kBiteLineCentreRow ? kLine : kPlate);
  for (const BiteWave& w : line.waves) {
    for (std::size_t i = 0; i < w.heights.size(); ++i) {
      const int column = w.left + static_cast<int>(i);
      if (column < 0 || column >= kBiteLineColumns) continue;
      draw_wave_column(frame, origin, column, w.heights[i], grey(w.shade));
    }
  }
  for (const NeedleColumn& n : line.needle) {
    if (n.column < 0 || n.column >= kBiteLineColumns) continue;
    for (int r = 0; r < kBiteLineRows; ++r) put(frame, origin, r, n.column, grey(n.grey));
  }
}

BiteLine shifted_left(const BiteLine& line, int columns) {
  BiteLine out = line;
  out.waves.clear();
  for (BiteWave w : line.waves) {
    w.left -= columns;
    if (w.left < 0) {
      const auto cut = std::min(static_cast<std::size_t>(-w.left), w.heights.size());
      w.heights.erase(w.heights.begin(), w.heights.begin() + static_cast<std::ptrdiff_t>(cut));
      w.left = 0;
    }
    if (!w.heights.empty()) out.waves.push_back(std::move(w));
  }
  return out;
}

BiteLine after_seconds(const BiteLine& line, double seconds, double pixels_per_second) {
  return shifted_left(line, static_cast<int>(std::nearbyint(seconds * pixels_per_second)));
}

}  // namespace scene
