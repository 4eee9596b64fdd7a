// The catch title area turned into black lettering on white for the recognition engine.
#include <algorithm>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "vision/catch_vision.h"

namespace vision {
namespace {

// Wider than a stroke of the title's letters, narrower than the light patches of the picture.
constexpr int kStrokeKernel = 15;
// The share of the strongest stroke's contrast above which a pixel belongs to a letter.
constexpr double kStrokeShare = 0.5;
// Thicker than the lines of small lettering, thinner than the title's bold strokes and comma.
constexpr int kThinStroke = 4;
// More steps than any light patch of the title area needs to grow back to its edges.
constexpr int kMostGrowthSteps = 400;

// The ground under a letter: the median over a square this many letter heights wide, which the
// letters, rims included, cover less than half of.
constexpr double kGroundSpan = 2.0;
// How much lighter (or darker) in grey than the ground under it a pixel must be to count as ink.
constexpr double kInkDistance = 24.0;

cv::Mat square(int side) { return cv::getStructuringElement(cv::MORPH_RECT, cv::Size(side, side)); }

// The picture behind the letters: the area eroded by a square wider than a stroke, then grown back
// step by step, never above the area itself (an opening by reconstruction). A light patch grows
// back whole, but the growth does not cross the dark rim around each letter, so a letter stays
// above its background even where it touches a patch. A plain opening lets a patch's square reach
// over a letter's thin end beside it: after the soft scaling of a smaller client's grab, the flag
// of a "1" on a grey box's edge went, and the "1" read as a "2" or a "4".
cv::Mat background_of(const cv::Mat& grey) {
  cv::Mat background, grown;
  cv::erode(grey, background, square(kStrokeKernel));
  const cv::Mat step = square(3);
  for (int i = 0; i < kMostGrowthSteps; ++i) {
    cv::dilate(background, grown, step);
    cv::min(grown, grey, grown);
    if (cv::countNonZero(grown != background) == 0) break;
    std::swap(background, grown);
  }
  return background;
}

cv::Mat strokes_of(const cv::Mat& grey) {
  cv::Mat strokes = grey - background_of(grey);
  // Half the strongest stroke, then only what a disc narrower than the title's bold strokes fits
  // into: the title's light letters with their dark rims stand out far more than the picture's
  // marks, and the picture's words are thinner. On the weight's line such a word makes the engine
  // take the gaps around a narrow "1" or a comma for spaces ("1,3 1 кг"). When the disc would
  // take away most of what passed the threshold, the lettering itself is of a light face and is
  // kept whole.
  double weakest = 0.0, strongest = 0.0;
  cv::minMaxLoc(strokes, &weakest, &strongest);
  cv::threshold(strokes, strokes, strongest * kStrokeShare, 255, cv::THRESH_BINARY);
  cv::Mat opened;
  cv::morphologyEx(strokes, opened, cv::MORPH_OPEN,
                   cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(kThinStroke, kThinStroke)));
  // Lettering of a lighter face is all thin lines: the opening would take the letters as well.
  if (cv::countNonZero(opened) * 2 >= cv::countNonZero(strokes)) strokes = opened;
  cv::bitwise_not(strokes, strokes);
  cv::Mat prepared;
  cv::cvtColor(strokes, prepared, cv::COLOR_GRAY2BGR);
  return prepared;
}

}  // namespace

cv::Mat ink_on_ground(const cv::Mat& area_bgr, double letter_height, TitlePolarity letters) {
  const int side = std::clamp(int(letter_height * kGroundSpan) | 1, 3, 255);
  cv::Mat grey, ground;
  cv::cvtColor(area_bgr, grey, cv::COLOR_BGR2GRAY);
  cv::medianBlur(grey, ground, side);
  cv::Mat ink = letters == TitlePolarity::light_letters ? grey - ground : ground - grey;
  cv::threshold(ink, ink, kInkDistance, 255, cv::THRESH_BINARY_INV);
  cv::Mat prepared;
  cv::cvtColor(ink, prepared, cv::COLOR_GRAY2BGR);
  return prepared;
}

cv::Mat title_for_recognition(const cv::Mat& title_bgr, TitlePolarity polarity) {
  cv::Mat grey;
  cv::cvtColor(title_bgr, grey, cv::COLOR_BGR2GRAY);
  if (polarity == TitlePolarity::dark_letters) cv::bitwise_not(grey, grey);
  return strokes_of(grey);
}

}  // namespace vision
