#include "vision/cast/ring_cover.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include <opencv2/core.hpp>

#include "vision/cast/hsv8.h"

namespace vision {
namespace {

constexpr int kRowsPerSector = kPolarRows / RING_SECTORS;
constexpr int kRidgeDistance = 3;

// Cosine and sine of every polar row's direction, 2 degrees apart, and the distance of every
// column (a float, widened), as cv::warpPolar takes them.
struct RowDirections {
  std::array<double, kPolarRows> cos{};
  std::array<double, kPolarRows> sin{};
  std::array<double, RING_RMAX> rho{};
  RowDirections() {
    const double angle_step = CV_2PI / kPolarRows;
    for (int k = 0; k < kPolarRows; ++k) {
      cos[k] = std::cos(angle_step * k);
      sin[k] = std::sin(angle_step * k);
    }
    for (int j = 0; j < RING_RMAX; ++j) rho[j] = static_cast<float>(j);
  }
};

const RowDirections& directions() {
  static const RowDirections table;
  return table;
}

using Coordinates = std::array<int, RING_RMAX>;

// The pixels that polar row k samples around a centre: column j looks at rho = j (a float)
// times the direction plus the centre, summed in double, narrowed to float and rounded half to
// even, exactly as cv::warpPolar's map and cv::remap's nearest sampling do. The centre itself
// travels as a float point, as it does through cv::warpPolar.
void row_coordinates(int k, double cx, double cy, Coordinates& xs, Coordinates& ys) {
  const RowDirections& rows = directions();
  const double centre_x = static_cast<float>(cx);
  const double centre_y = static_cast<float>(cy);
  const double c = rows.cos[k], s = rows.sin[k];
  for (int j = 0; j < RING_RMAX; ++j) {
    xs[j] = cvRound(static_cast<float>(rows.rho[j] * c + centre_x));
    ys[j] = cvRound(static_cast<float>(rows.rho[j] * s + centre_y));
  }
}

// One bit per sector (36 of 64) for every cover column.
using SectorBits = std::array<std::uint64_t, kCoverColumns>;

CoverProfile covers_from_sectors(const SectorBits& sectors) {
  std::array<int, kCoverColumns> counts{};
  for (int i = 0; i < kCoverColumns; ++i) counts[i] = std::popcount(sectors[i]);
  CoverProfile covers{};
  for (int i = 0; i < kCoverColumns; ++i) {
    covers[i] = counts[i] + (i > 0 ? counts[i - 1] : 0) + (i + 1 < kCoverColumns ? counts[i + 1] : 0);
  }
  return covers;
}

// Whether the brightness (mean of B, G, R as a real number) of a pixel with channel sum `sum` lies
// more than 4 levels above that of a neighbour with channel sum `neighbour`. The integer sums
// decide every case but an exact difference of 4 levels, which is left to the division as written.
bool ridge_above_4(int sum, int neighbour) {
  const int difference = sum - neighbour;
  if (difference != 12) return difference > 12;
  return sum / 3.0 - neighbour / 3.0 > 4.0;
}

}  // namespace

RingPixels::RingPixels(const cv::Mat& image, cv::Rect region)
    : image_(image), region_(region & cv::Rect(0, 0, image.cols, image.rows)) {
  CV_Assert(image.type() == CV_8UC3);
  known_.assign(static_cast<std::size_t>(region_.area()), kUnknown);
}

std::uint16_t RingPixels::classify(int blue, int green, int red) {
  static const HsvTables& hsv = hsv_tables();
  std::uint16_t packed = static_cast<std::uint16_t>(blue + green + red);
  const int saturation = saturation_of(hsv, blue, green, red);
  if (saturation < 60) {
    packed |= kLowSaturation;
  } else if (saturation >= 90) {
    const int hue = hue_of(hsv, blue, green, red);
    if (hue >= 32 && hue <= 85) packed |= kGreen;
    if (hue >= 8 && hue <= 24 && saturation >= 110) packed |= kOrange;
  }
  return packed;
}

std::uint16_t RingPixels::classify_pixel(int x, int y) const {
  const cv::Vec3b& p = image_.ptr<cv::Vec3b>(y)[x];
  return classify(p[0], p[1], p[2]);
}

void RingPixels::classify_all() {
  if (complete_) return;
  cv::parallel_for_(cv::Range(0, region_.height), [this](const cv::Range& rows) {
    for (int ry = rows.start; ry < rows.end; ++ry) {
      const int y = region_.y + ry;
      const cv::Vec3b* pixels = image_.ptr<cv::Vec3b>(y) + region_.x;
      std::uint16_t* known = &known_[static_cast<std::size_t>(ry) * region_.width];
      for (int rx = 0; rx < region_.width; ++rx) {
        if (known[rx] == kUnknown) known[rx] = classify(pixels[rx][0], pixels[rx][1], pixels[rx][2]);
      }
    }
  });
  complete_ = true;
}

void RingPixels::read_ray(const int* xs, const int* ys, int count, std::uint16_t* out) {
  const cv::Point first(xs[0], ys[0]), last(xs[count - 1], ys[count - 1]);
  if (!region_.contains(first) || !region_.contains(last)) {
    for (int j = 0; j < count; ++j) out[j] = at(xs[j], ys[j]);
    return;
  }
  const int left = region_.x, top = region_.y;
  const std::ptrdiff_t width = region_.width;
  std::uint16_t* known = known_.data();
  for (int j = 0; j < count; ++j) {
    const int x = xs[j], y = ys[j];
    std::uint16_t& slot = known[(y - top) * width + (x - left)];
    if (slot == kUnknown) slot = classify_pixel(x, y);
    out[j] = slot;
  }
}

cv::Rect polar_reach(double cx, double cy, int slack) {
  const int reach = RING_RMAX + slack + 1;
  const int x = static_cast<int>(std::floor(cx)) - reach;
  const int y = static_cast<int>(std::floor(cy)) - reach;
  return {x, y, 2 * reach + 2, 2 * reach + 2};
}

void sample_polar(const cv::Mat& image, double cx, double cy, cv::Mat& polar) {
  CV_Assert(image.type() == CV_8UC3);
  polar.create(kPolarRows, RING_RMAX, CV_8UC3);
  Coordinates xs{}, ys{};
  for (int k = 0; k < kPolarRows; ++k) {
    row_coordinates(k, cx, cy, xs, ys);
    auto* out = polar.ptr<cv::Vec3b>(k);
    for (int j = 0; j < RING_RMAX; ++j) {
      const int x = xs[j], y = ys[j];
      const bool inside = x >= 0 && y >= 0 && x < image.cols && y < image.rows;
      out[j] = inside ? image.ptr<cv::Vec3b>(y)[x] : cv::Vec3b(0, 0, 0);
    }
  }
}

CoverProfile sector_covers(const cv::Mat& mask) {
  CV_Assert(mask.type() == CV_8UC1 && mask.rows == kPolarRows && mask.cols == kCoverColumns);
  SectorBits sectors{};
  for (int k = 0; k < kPolarRows; ++k) {
    const unsigned char* set = mask.ptr<unsigned char>(k);
    const std::uint64_t bit = std::uint64_t{1} << (k / kRowsPerSector);
    for (int i = 0; i < kCoverColumns; ++i)
      if (set[i]) sectors[i] |= bit;
  }
  return covers_from_sectors(sectors);
}

RingCovers ring_cover(RingPixels& pixels, double cx, double cy) {
  SectorBits gray{}, green{}, orange{};
  Coordinates xs{}, ys{};
  std::array<std::uint16_t, RING_RMAX> row{};
  for (int k = 0; k < kPolarRows; ++k) {
    row_coordinates(k, cx, cy, xs, ys);
    pixels.read_ray(xs.data(), ys.data(), RING_RMAX, row.data());
    const std::uint64_t bit = std::uint64_t{1} << (k / kRowsPerSector);
    for (int i = 0; i < kCoverColumns; ++i) {
      const int j = i + kCoverFirstRadius;
      const std::uint16_t p = row[j];
      if (p & RingPixels::kLowSaturation) {
        const int neighbour =
            std::max(row[j - kRidgeDistance] & RingPixels::kSumMask, row[j + kRidgeDistance] & RingPixels::kSumMask);
        if (ridge_above_4(p & RingPixels::kSumMask, neighbour)) gray[i] |= bit;
      }
      if (p & RingPixels::kGreen) green[i] |= bit;
      if (p & RingPixels::kOrange) orange[i] |= bit;
    }
  }
  return {covers_from_sectors(gray), covers_from_sectors(green), covers_from_sectors(orange)};
}

RingCovers ring_cover(const cv::Mat& image, double cx, double cy) {
  RingPixels pixels(image, polar_reach(cx, cy, 0));
  return ring_cover(pixels, cx, cy);
}

}  // namespace vision
