#include "trophy_art.h"

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/files.h"

namespace trophy_art {
namespace {

constexpr int kWidth = 336;
constexpr int kHeight = 184;
constexpr int kSuper = 4;  // drawn this many times larger, then reduced: smooth edges

// Three tones of one metal, BGR.
struct Metal {
  cv::Scalar body;
  cv::Scalar shade;
  cv::Scalar shine;
};
const Metal kGold{{38, 178, 240}, {20, 120, 190}, {150, 232, 255}};
const Metal kSilver{{214, 208, 200}, {160, 150, 142}, {252, 250, 248}};
const Metal kBronze{{70, 130, 205}, {40, 82, 150}, {150, 190, 240}};

// A drawing surface in logical coordinates of the 336 x 184 picture: colour plus coverage.
class Canvas {
 public:
  Canvas()
      : colour_(kHeight * kSuper, kWidth * kSuper, CV_8UC3, cv::Scalar::all(0)),
        cover_(kHeight * kSuper, kWidth * kSuper, CV_8UC1, cv::Scalar(0)) {}

  void polygon(const std::vector<cv::Point2d>& points, const cv::Scalar& colour) {
    std::vector<cv::Point> scaled;
    for (const cv::Point2d& p : points) scaled.emplace_back(at(p));
    cv::fillPoly(colour_, std::vector<std::vector<cv::Point>>{scaled}, colour);
    cv::fillPoly(cover_, std::vector<std::vector<cv::Point>>{scaled}, cv::Scalar(255));
  }
  void rect(double x, double y, double w, double h, const cv::Scalar& colour) {
    polygon({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}}, colour);
  }
  void disc(cv::Point2d centre, double radius, const cv::Scalar& colour) {
    cv::circle(colour_, at(centre), scaled(radius), colour, cv::FILLED);
    cv::circle(cover_, at(centre), scaled(radius), cv::Scalar(255), cv::FILLED);
  }
  // An arc of the ellipse around `centre` from `from` to `to` degrees, `thickness` wide.
  void arc(cv::Point2d centre, cv::Size2d axes, double from, double to, double thickness, const cv::Scalar& colour) {
    const cv::Size size(scaled(axes.width), scaled(axes.height));
    cv::ellipse(colour_, at(centre), size, 0, from, to, colour, scaled(thickness));
    cv::ellipse(cover_, at(centre), size, 0, from, to, cv::Scalar(255), scaled(thickness));
  }

  // The picture at its own size, BGRA, edges blended with the transparent background.
  cv::Mat rgba() const {
    cv::Mat weighted;
    cv::Mat cover3;
    cv::cvtColor(cover_, cover3, cv::COLOR_GRAY2BGR);
    cv::multiply(colour_, cover3, weighted, 1.0, CV_32FC3);
    cv::Mat small_weighted;
    cv::Mat small_cover;
    cv::resize(weighted, small_weighted, cv::Size(kWidth, kHeight), 0, 0, cv::INTER_AREA);
    cv::resize(cover_, small_cover, cv::Size(kWidth, kHeight), 0, 0, cv::INTER_AREA);
    cv::Mat out(kHeight, kWidth, CV_8UC4, cv::Scalar::all(0));
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const int alpha = small_cover.at<uchar>(y, x);
        if (alpha == 0) continue;
        const cv::Vec3f sum = small_weighted.at<cv::Vec3f>(y, x);
        cv::Vec4b& pixel = out.at<cv::Vec4b>(y, x);
        for (int c = 0; c < 3; ++c) pixel[c] = cv::saturate_cast<uchar>(sum[c] / alpha);
        pixel[3] = static_cast<uchar>(alpha);
      }
    }
    return out;
  }

 private:
  static int scaled(double length) { return static_cast<int>(std::lround(length * kSuper)); }
  static cv::Point at(cv::Point2d p) { return {scaled(p.x), scaled(p.y)}; }

  cv::Mat colour_;
  cv::Mat cover_;
};

std::vector<cv::Point2d> star(cv::Point2d centre, double outer, double inner) {
  std::vector<cv::Point2d> points;
  for (int i = 0; i < 10; ++i) {
    const double angle = -CV_PI / 2 + i * CV_PI / 5;
    const double r = i % 2 == 0 ? outer : inner;
    points.emplace_back(centre.x + r * std::cos(angle), centre.y + r * std::sin(angle));
  }
  return points;
}

// A two-handled cup on a stepped foot; `bowl_half` is half the rim's width.
void cup(Canvas& canvas, const Metal& metal, double bowl_half, bool with_star) {
  const double cx = kWidth / 2.0;
  const double rim = 14;
  const double bowl_depth = 98;
  canvas.arc({cx - bowl_half + 4, 52}, {30, 30}, 90, 270, 10, metal.shade);
  canvas.arc({cx + bowl_half - 4, 52}, {30, 30}, -90, 90, 10, metal.shade);
  std::vector<cv::Point2d> bowl;
  for (int i = 0; i <= 36; ++i) {
    const double angle = CV_PI * i / 36;  // the lower half of an ellipse, right to left
    bowl.emplace_back(cx + bowl_half * std::cos(angle), rim + bowl_depth * std::sin(angle));
  }
  canvas.polygon(bowl, metal.body);
  canvas.rect(cx - bowl_half - 4, rim - 6, 2 * bowl_half + 8, 10, metal.shade);
  canvas.arc({cx - bowl_half * 0.45, rim + 30}, {bowl_half * 0.3, 44}, 110, 200, 7, metal.shine);
  canvas.rect(cx - 9, rim + bowl_depth - 4, 18, 32, metal.shade);
  canvas.rect(cx - 34, 140, 68, 14, metal.body);
  canvas.rect(cx - 48, 154, 96, 16, metal.shade);
  if (with_star) canvas.polygon(star({cx + 6, rim + 40}, 24, 10), metal.shine);
}

// A round medal hanging from a two-strap ribbon.
void medal(Canvas& canvas, const Metal& metal) {
  const double cx = kWidth / 2.0;
  const cv::Scalar ribbon_red{60, 60, 200};
  const cv::Scalar ribbon_blue{170, 110, 40};
  canvas.polygon({{cx - 62, 6}, {cx - 30, 6}, {cx + 10, 84}, {cx - 22, 84}}, ribbon_blue);
  canvas.polygon({{cx + 30, 6}, {cx + 62, 6}, {cx + 22, 84}, {cx - 10, 84}}, ribbon_red);
  canvas.disc({cx, 122}, 56, metal.shade);
  canvas.disc({cx, 122}, 46, metal.body);
  canvas.polygon(star({cx, 124}, 30, 13), metal.shine);
}

void write_png(const std::filesystem::path& path, const cv::Mat& image) {
  std::vector<uchar> bytes;
  if (!cv::imencode(".png", image, bytes, {cv::IMWRITE_PNG_COMPRESSION, 9}))
    throw std::runtime_error("cannot encode " + path.string());
  platform::write_atomic(path, std::string(bytes.begin(), bytes.end()));
}

}  // namespace

void write_trophy_art(const std::filesystem::path& folder) {
  Canvas large;
  cup(large, kGold, 62, true);
  write_png(folder / "trophy_large.png", large.rgba());
  Canvas medium;
  cup(medium, kSilver, 50, false);
  write_png(folder / "trophy_medium.png", medium.rgba());
  Canvas small;
  medal(small, kBronze);
  write_png(folder / "trophy_small.png", small.rgba());
}

}  // namespace trophy_art
