#include "tasks/inventory_vision.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <limits>
#include <string>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "core/errors.h"
#include "platform/files.h"
#include "platform/text_recognizer.h"
#include "vision/assets.h"

namespace tasks::bag_transfer {
namespace {

cv::Mat decode(const std::string& bytes, int flags) {
  const cv::Mat raw(1, static_cast<int>(bytes.size()), CV_8UC1, const_cast<char*>(bytes.data()));
  return bytes.empty() ? cv::Mat() : cv::imdecode(raw, flags);
}

// The per-channel medians of an 8-bit three-channel image; the mean of the two middle values for
// an even pixel count.
std::array<double, 3> channel_medians(const cv::Mat& image) {
  std::array<std::array<int, 256>, 3> histogram{};
  for (int y = 0; y < image.rows; ++y) {
    const auto* row = image.ptr<cv::Vec3b>(y);
    for (int x = 0; x < image.cols; ++x)
      for (int c = 0; c < 3; ++c) ++histogram[c][row[x][c]];
  }
  const long n = static_cast<long>(image.total());
  const auto value_at = [](const std::array<int, 256>& counts, long rank) {
    long seen = 0;
    for (int v = 0; v < 256; ++v) {
      seen += counts[v];
      if (seen > rank) return v;
    }
    return 255;
  };
  std::array<double, 3> medians{};
  for (int c = 0; c < 3; ++c) {
    medians[c] = n % 2 == 1 ? value_at(histogram[c], n / 2)
                            : (value_at(histogram[c], n / 2 - 1) + value_at(histogram[c], n / 2)) / 2.0;
  }
  return medians;
}

template <typename Keep>
std::vector<CellAddress> scan(const Grid& grid, Keep keep) {
  std::vector<CellAddress> cells;
  for (int row = 0; row < grid.rows; ++row)
    for (int column = 0; column < grid.columns; ++column)
      if (keep(column, row)) cells.push_back({column, row});
  return cells;
}

}  // namespace

cv::Point cell_centre(const Grid& grid, int column, int row) {
  return {grid.x0 + PITCH * column, grid.y0 + PITCH * row};
}

cv::Mat cell(const cv::Mat& frame, const Grid& grid, int column, int row, int half) {
  if (frame.cols != 1920 || frame.rows != 1080 || frame.type() != CV_8UC3)
    throw core::CodedError("inventory_frame", "the inventory needs a 1920x1080 B,G,R frame");
  const cv::Point c = cell_centre(grid, column, row);
  return frame(cv::Rect(c.x - half, c.y - half, 2 * half, 2 * half));
}

InventoryVision::InventoryVision(vision::ScreenText::EngineMaker engine)
    : ocr_(engine ? std::move(engine)
                  : vision::ScreenText::EngineMaker([] { return platform::make_text_recognizer(); })) {
  for (const std::string_view key : FISH_TEMPLATES) {
    const std::string stem = "bag_fish_" + std::string(key);
    const std::string colour_bytes = platform::read_file(vision::asset_path(stem + ".png"));
    const std::string mask_bytes = platform::read_file(vision::asset_path(stem + "_mask.png"));
    const cv::Mat picture = decode(colour_bytes, cv::IMREAD_COLOR);
    const cv::Mat grey = decode(mask_bytes, cv::IMREAD_GRAYSCALE);
    if (picture.empty() || grey.empty()) throw core::CodedError("template_missing", stem + " template missing");
    Template entry{picture, cv::Mat(), cv::countNonZero(grey), {}};
    cv::merge(std::vector<cv::Mat>{grey, grey, grey}, entry.mask);
    if (picture.size() == grey.size())
      for (int y = 0; y < grey.rows; ++y)
        for (int x = 0; x < grey.cols; ++x)
          if (grey.at<uchar>(y, x) > 0) entry.pixels.push_back({y, x, picture.at<cv::Vec3b>(y, x)});
    templates_.push_back(std::move(entry));
  }
}

double InventoryVision::best_score(const cv::Mat& image) const {
  double best = std::numeric_limits<double>::infinity();
  cv::Mat map;
  for (const Template& t : templates_) {
    cv::matchTemplate(image, t.picture, map, cv::TM_SQDIFF, t.mask);
    double lowest = 0.0;
    cv::minMaxLoc(map, &lowest);
    best = std::min(best, lowest / t.count);
  }
  return best;
}

bool InventoryVision::is_fish(const cv::Mat& image) const {
  for (const Template& t : templates_) {
    // Sizes the direct form refuses, and an empty mask, take the direct form.
    if (t.pixels.empty() || t.picture.cols > image.cols || t.picture.rows > image.rows || image.type() != CV_8UC3 ||
        t.picture.size() != t.mask.size()) {
      if (shows_fish(best_score(image))) return true;
      continue;
    }
    const long long limit = 1500LL * t.count;  // sum / count < 1500 exactly when sum < limit
    for (int dy = 0; dy + t.picture.rows <= image.rows; ++dy)
      for (int dx = 0; dx + t.picture.cols <= image.cols; ++dx) {
        long long sum = 0;
        for (const MaskedPixel& p : t.pixels) {
          const cv::Vec3b& v = image.at<cv::Vec3b>(dy + p.row, dx + p.column);
          for (int c = 0; c < 3; ++c) {
            const int d = int(v[c]) - int(p.colour[c]);
            sum += d * d;
          }
          if (sum >= limit) break;
        }
        if (sum < limit) return true;
      }
  }
  return false;
}

std::vector<CellAddress> InventoryVision::fish_cells(const cv::Mat& frame) const {
  return scan(POCKETS, [&](int column, int row) { return is_fish(cell(frame, POCKETS, column, row)); });
}

bool InventoryVision::is_empty(const cv::Mat& image) {
  const std::array<double, 3> median = channel_medians(image);
  long standing_out = 0;
  for (int y = 0; y < image.rows; ++y) {
    const auto* row = image.ptr<cv::Vec3b>(y);
    for (int x = 0; x < image.cols; ++x) {
      double largest = 0.0;
      for (int c = 0; c < 3; ++c) largest = std::max(largest, std::abs(row[x][c] - median[c]));
      if (largest > 45.0) ++standing_out;
    }
  }
  return static_cast<double>(standing_out) / static_cast<double>(image.total()) <= 0.02;
}

std::vector<CellAddress> InventoryVision::free_cells(const cv::Mat& frame) const {
  return scan(BACKPACK, [&](int column, int row) { return is_empty(cell(frame, BACKPACK, column, row, 20)); });
}

std::optional<WeightReading> InventoryVision::weight(const cv::Mat& frame, const Readout& rect) {
  try {
    const cv::Mat part = frame(cv::Rect(rect.x0, rect.y0, rect.x1 - rect.x0, rect.y1 - rect.y0));
    return parse_weight(vision::plain(ocr_.read(part, 3.0)));
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace tasks::bag_transfer
