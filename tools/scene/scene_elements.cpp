#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "scene/scene.h"

namespace scene {
namespace {

constexpr int kFont = cv::FONT_HERSHEY_DUPLEX;

// Blends `colour` over the part of `box` that lies inside the frame.
void blend_box(cv::Mat& frame, cv::Rect box, cv::Scalar colour, double alpha) {
  box &= cv::Rect(0, 0, frame.cols, frame.rows);
  if (box.empty()) return;
  cv::Mat roi = frame(box);
  cv::Mat plate(roi.size(), roi.type(), colour);
  cv::addWeighted(plate, alpha, roi, 1.0 - alpha, 0.0, roi);
}

// Text centred in `box`, scaled down until it fits with a small margin.
void centred_text(cv::Mat& frame, std::string_view text, cv::Rect box, cv::Scalar colour, int thickness,
                  double max_scale) {
  const std::string s(text);
  double scale = max_scale;
  int baseline = 0;
  cv::Size size = cv::getTextSize(s, kFont, scale, thickness, &baseline);
  while (scale > 0.3 && (size.width > box.width - 10 || size.height > box.height - 8)) {
    scale -= 0.05;
    size = cv::getTextSize(s, kFont, scale, thickness, &baseline);
  }
  const cv::Point origin(box.x + (box.width - size.width) / 2, box.y + (box.height + size.height) / 2);
  cv::putText(frame, s, origin, kFont, scale, colour, thickness, cv::LINE_AA);
}

void button(cv::Mat& frame, cv::Rect box, cv::Scalar fill, cv::Scalar border, cv::Scalar ink, std::string_view label,
            bool check_icon) {
  cv::rectangle(frame, box, fill, cv::FILLED);
  cv::rectangle(frame, box, border, 2);
  cv::line(frame, {box.x + 3, box.y + 4}, {box.x + box.width - 4, box.y + 4}, fill + cv::Scalar::all(40), 1);
  const cv::Rect icon(box.x + 10, box.y + 11, 24, 24);
  if (check_icon) {
    const std::vector<cv::Point> tick{{icon.x + 2, icon.y + 13}, {icon.x + 9, icon.y + 21}, {icon.x + 22, icon.y + 3}};
    cv::polylines(frame, tick, false, ink, 3, cv::LINE_AA);
  } else {
    cv::line(frame, icon.tl() + cv::Point(3, 3), icon.br() - cv::Point(3, 3), ink, 3, cv::LINE_AA);
    cv::line(frame, {icon.x + icon.width - 3, icon.y + 3}, {icon.x + 3, icon.y + icon.height - 3}, ink, 3, cv::LINE_AA);
  }
  centred_text(frame, label, cv::Rect(box.x + 36, box.y, box.width - 40, box.height), ink, 2, 0.8);
}

}  // namespace

void draw_water(cv::Mat& frame) {
  CV_Assert(frame.type() == CV_8UC3);
  std::vector<double> wave_x(frame.cols), wave_y(frame.rows), wave_d(static_cast<std::size_t>(frame.cols + frame.rows));
  for (int x = 0; x < frame.cols; ++x) wave_x[x] = std::sin(x * 0.031);
  for (int y = 0; y < frame.rows; ++y) wave_y[y] = std::sin(y * 0.047 + 0.6);
  for (std::size_t d = 0; d < wave_d.size(); ++d) wave_d[d] = std::sin(static_cast<double>(d) * 0.011);
  for (int y = 0; y < frame.rows; ++y) {
    const double t = static_cast<double>(y) / frame.rows;
    auto* row = frame.ptr<cv::Vec3b>(y);
    for (int x = 0; x < frame.cols; ++x) {
      const double ripple = 6.0 * wave_x[x] * wave_y[y] + 8.0 * wave_d[x + y];
      row[x] = cv::Vec3b(cv::saturate_cast<uchar>(105 + 55 * t + ripple),
                         cv::saturate_cast<uchar>(80 + 40 * t + 0.8 * ripple),
                         cv::saturate_cast<uchar>(38 + 22 * t + 0.4 * ripple));
    }
  }
}

void draw_word(cv::Mat& frame, const WordPlacement& word) {
  const cv::Rect box(word.anchor, word_size(word.name));
  if (word_is_daylight(word.name)) {
    blend_box(frame, box, cv::Scalar(212, 214, 216), 0.88);
    cv::rectangle(frame, box, cv::Scalar(150, 150, 150), 1);
    centred_text(frame, word_text(word.name), box, cv::Scalar(58, 58, 58), 2, 0.9);
  } else {
    blend_box(frame, box, cv::Scalar(28, 28, 28), 0.8);
    cv::rectangle(frame, box, cv::Scalar(96, 96, 96), 1);
    centred_text(frame, word_text(word.name), box, cv::Scalar(206, 206, 206), 2, 0.9);
  }
}

void draw_choice_dialog(cv::Mat& frame, cv::Point shift, cv::Point release_shift, bool inventory_full) {
  blend_box(frame, kChoicePanel, cv::Scalar(48, 40, 34), 0.86);
  cv::rectangle(frame, kChoicePanel, cv::Scalar(120, 110, 100), 2);
  centred_text(frame, "CATCH", cv::Rect(kChoicePanel.x, kChoicePanel.y + 16, kChoicePanel.width, 40),
               cv::Scalar(225, 225, 225), 2, 1.1);
  if (inventory_full) {
    const cv::Rect band = kInventoryBand + shift;
    cv::rectangle(frame, band, cv::Scalar(0, 140, 255), cv::FILLED);
    centred_text(frame, "INVENTORY FULL", band, cv::Scalar(20, 40, 70), 1, 0.55);
  }
  button(frame, kKeepButton + shift, cv::Scalar(168, 168, 168), cv::Scalar(70, 70, 70), cv::Scalar(28, 28, 28), "KEEP",
         true);
  button(frame, kReleaseButton + shift + release_shift, cv::Scalar(92, 92, 92), cv::Scalar(210, 210, 210),
         cv::Scalar(236, 236, 236), "RELEASE", false);
}

void draw_cast_ready(cv::Mat& frame, cv::Point shift) {
  const cv::Rect options = kCastOptions + shift;
  blend_box(frame, options, cv::Scalar(62, 48, 22), 0.84);
  cv::rectangle(frame, options, cv::Scalar(120, 170, 205), 2);
  static constexpr std::array<std::string_view, 4> kRows{"LURE", "DEPTH", "SPEED", "DRAG"};
  static const std::array<cv::Scalar, 4> kIcons{cv::Scalar(40, 180, 230), cv::Scalar(200, 120, 40),
                                                cv::Scalar(60, 200, 90), cv::Scalar(170, 70, 190)};
  for (int i = 0; i < 4; ++i) {
    const int top = options.y + 14 + i * 40;
    const cv::Rect icon(options.x + 18, top + 4, 26, 26);
    cv::rectangle(frame, icon, kIcons[i], cv::FILLED);
    cv::rectangle(frame, icon, cv::Scalar(230, 230, 230), 1);
    cv::putText(frame, std::string(kRows[i]), {options.x + 60, top + 27}, kFont, 0.8, cv::Scalar(200, 214, 222), 2,
                cv::LINE_AA);
    cv::rectangle(frame, cv::Rect(options.x + 230, top + 10, 110 - 20 * i, 12), cv::Scalar(90, 160, 200), cv::FILLED);
  }
  const cv::Rect prompt = kCastPrompt + shift;
  cv::rectangle(frame, prompt, cv::Scalar(30, 118, 196), cv::FILLED);
  cv::rectangle(frame, prompt, cv::Scalar(180, 220, 250), 1);
  centred_text(frame, "READY TO CAST", prompt, cv::Scalar(250, 250, 250), 2, 0.7);
}

void draw_aim_dot(cv::Mat& frame, AimDot dot) {
  if (dot == AimDot::none) return;
  const cv::Scalar colour = dot == AimDot::white ? cv::Scalar(245, 245, 245) : cv::Scalar(40, 40, 228);
  cv::circle(frame, kAimDot, kAimDotRadius, colour, cv::FILLED, cv::LINE_8);
}

void draw_distractors(cv::Mat& frame, int count, std::uint64_t seed) {
  cv::RNG rng(seed * 0x2545F4914F6CDD1Dull + 99);
  for (int i = 0; i < count; ++i) {
    const cv::Point at(rng.uniform(0, frame.cols - 40), rng.uniform(0, frame.rows - 20));
    const int grey = rng.uniform(90, 236);
    if (rng.uniform(0, 2) == 0) {
      const cv::Rect box(at, cv::Size(rng.uniform(30, 220), rng.uniform(10, 70)));
      blend_box(frame, box, cv::Scalar::all(grey), 0.7);
    } else {
      std::string word;
      const int letters = rng.uniform(3, 9);
      for (int k = 0; k < letters; ++k) word.push_back(static_cast<char>('A' + rng.uniform(0, 26)));
      cv::putText(frame, word, at + cv::Point(0, 20), rng.uniform(0, 2) ? kFont : cv::FONT_HERSHEY_SIMPLEX,
                  rng.uniform(0.5, 1.0), cv::Scalar::all(grey), rng.uniform(1, 3), cv::LINE_AA);
    }
  }
}

}  // namespace scene
