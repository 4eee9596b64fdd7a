#include "scene/side_task_elements.h"

#include <algorithm>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace scene {
namespace {

// A key cap: a light plate with a darker rim and its letter in dark ink.
void draw_key_cap(cv::Mat& frame, const cv::Rect& cap, const std::string& letter) {
  cv::rectangle(frame, cap, cv::Scalar::all(226), cv::FILLED);
  cv::rectangle(frame, cap, cv::Scalar::all(150), 1);
  int baseline = 0;
  const double scale = 0.7;
  const int thickness = 2;
  const cv::Size size = cv::getTextSize(letter, cv::FONT_HERSHEY_DUPLEX, scale, thickness, &baseline);
  const cv::Point origin(cap.x + (cap.width - size.width) / 2, cap.y + (cap.height + size.height) / 2);
  cv::putText(frame, letter, origin, cv::FONT_HERSHEY_DUPLEX, scale, cv::Scalar::all(36), thickness, cv::LINE_AA);
}

void label(cv::Mat& frame, const std::string& text, cv::Point at, double scale) {
  cv::putText(frame, text, at, cv::FONT_HERSHEY_SIMPLEX, scale, cv::Scalar::all(214), 1, cv::LINE_AA);
}

}  // namespace

void draw_need_chip(cv::Mat& frame, const cv::Rect& chip, ChipLook look, bool water) {
  if (look == ChipLook::hidden) return;
  const cv::Scalar fill = look == ChipLook::low ? cv::Scalar(38, 34, 214)
                          : water               ? cv::Scalar(206, 148, 46)
                                                : cv::Scalar(64, 176, 92);
  cv::rectangle(frame, chip, fill, cv::FILLED);
  cv::rectangle(frame, chip, cv::Scalar(24, 24, 24), 1);
  // A small pale icon: a drop for water, a round loaf for food.
  const cv::Point centre(chip.x + 14, chip.y + chip.height / 2);
  const cv::Scalar ink(236, 236, 236);
  if (water) {
    cv::circle(frame, centre + cv::Point(0, 3), 5, ink, cv::FILLED, cv::LINE_AA);
    const std::vector<cv::Point> tip{centre + cv::Point(-5, 2), centre + cv::Point(0, -8), centre + cv::Point(5, 2)};
    cv::fillConvexPoly(frame, tip, ink, cv::LINE_AA);
  } else {
    cv::ellipse(frame, centre, cv::Size(8, 5), 0, 0, 360, ink, cv::FILLED, cv::LINE_AA);
  }
  // The gauge beside the icon.
  cv::rectangle(frame, cv::Rect(chip.x + 28, chip.y + 11, chip.width - 34, 6), cv::Scalar(30, 30, 30), cv::FILLED);
}

cv::Rect offer_panel(const OfferPrompt& prompt) {
  cv::Rect panel = kOfferPanel + prompt.shift;
  panel.width += prompt.gap - kOfferDefaultGap;
  return panel;
}

void draw_offer_prompt(cv::Mat& frame, const OfferPrompt& prompt) {
  const cv::Rect panel = offer_panel(prompt);
  cv::Mat roi = frame(panel & cv::Rect(0, 0, frame.cols, frame.rows));
  roi.convertTo(roi, -1, 0.25, 0.0);
  roi += cv::Scalar(30, 26, 24);
  cv::rectangle(frame, panel, cv::Scalar(120, 112, 104), 2);
  label(frame, "Trade offer from a player", panel.tl() + cv::Point(24, 30), 0.7);
  const cv::Rect left = kOfferYCap + prompt.shift;
  const cv::Rect right = kOfferYCap + prompt.shift + cv::Point(prompt.gap, 0);
  draw_key_cap(frame, left, prompt.swapped ? "N" : "Y");
  draw_key_cap(frame, right, prompt.swapped ? "Y" : "N");
  label(frame, prompt.swapped ? "Decline" : "Accept", left.tl() + cv::Point(46, 24), 0.6);
  label(frame, prompt.swapped ? "Accept" : "Decline", right.tl() - cv::Point(104, -24), 0.6);
}

void draw_trap_strip(cv::Mat& frame, const TrapStrip& strip) {
  cv::rectangle(frame, kTrapPanel, cv::Scalar(34, 36, 40), cv::FILLED);
  cv::rectangle(frame, kTrapPanel, cv::Scalar(82, 86, 92), 1);
  const int track_rows = kTrapTrackEnd - kTrapTrackTop;
  cv::rectangle(frame, cv::Rect(kTrapTrackLeft, kTrapTrackTop, kTrapTrackWidth, track_rows), cv::Scalar(66, 70, 74),
                cv::FILLED);
  const int zone_top = std::max(strip.zone_top, kTrapTrackTop);
  const int zone_end = std::min(strip.zone_bottom + 1, kTrapTrackEnd);
  if (zone_end > zone_top)
    cv::rectangle(frame, cv::Rect(kTrapTrackLeft, zone_top, kTrapTrackWidth, zone_end - zone_top),
                  cv::Scalar(58, 184, 72), cv::FILLED);
  if (strip.stripe) cv::rectangle(frame, kTrapStripe, cv::Scalar(236, 240, 242), cv::FILLED);
  const cv::Rect marker(kTrapMarkerSpan.x, strip.marker_top, kTrapMarkerSpan.width, strip.marker_rows);
  if ((marker & kTrapPanel) == marker) cv::rectangle(frame, marker, cv::Scalar::all(248), cv::FILLED);
}

}  // namespace scene
