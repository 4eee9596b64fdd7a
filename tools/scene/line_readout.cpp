#include "scene/line_readout.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

namespace scene {
namespace {

constexpr int kGlyphGap = 3;      // coverage columns between neighbouring glyphs
constexpr int kMinTallRows = 17;  // 'm' is stretched to at least this height
constexpr int kTextLeft = 6;      // first glyph column inside the readout box
constexpr int kBaselineRow = 31;  // readout box row just below the glyphs
constexpr double kPlateAlpha = 0.9;
constexpr std::string_view kLabelWord = "LOCK";

// One character as tight anti-aliased coverage.
cv::Mat render_glyph(char c, int face, double scale, int thickness) {
  cv::Mat canvas(160, 160, CV_8UC1, cv::Scalar(0));
  cv::putText(canvas, std::string(1, c), {30, 110}, face, scale, cv::Scalar(255), thickness, cv::LINE_AA);
  return canvas(cv::boundingRect(canvas)).clone();
}

cv::Mat glyph_sprite(char c, const ReadoutFont& f) {
  cv::Mat sprite = render_glyph(c, f.face, f.scale, f.thickness);
  if (c == 'm' && sprite.rows < kMinTallRows) {
    // A lower-case m of the font's x-height would be too low for a tall glyph: the HUD's is
    // stretched upwards.
    cv::Mat tall;
    cv::resize(sprite, tall, cv::Size(sprite.cols, kMinTallRows), 0, 0, cv::INTER_LINEAR);
    return tall;
  }
  if (c == '/') {
    // Hershey's slash reaches far below the baseline; the HUD's stands on it, digit high.
    const int rows = render_glyph('0', f.face, f.scale, f.thickness).rows;
    cv::Mat squashed;
    cv::resize(sprite, squashed, cv::Size(sprite.cols, rows), 0, 0, cv::INTER_AREA);
    return squashed;
  }
  return sprite;
}

// a * over + (1 - a) * under per pixel, a = coverage / 255, clipped to the frame.
void blend_grey(cv::Mat& frame, const cv::Mat& coverage, cv::Point origin, int grey) {
  for (int r = 0; r < coverage.rows; ++r) {
    const int y = origin.y + r;
    if (y < 0 || y >= frame.rows) continue;
    const uchar* a = coverage.ptr<uchar>(r);
    auto* px = frame.ptr<cv::Vec3b>(y);
    for (int c = 0; c < coverage.cols; ++c) {
      const int x = origin.x + c;
      if (x < 0 || x >= frame.cols || a[c] == 0) continue;
      for (int k = 0; k < 3; ++k) px[x][k] = cv::saturate_cast<uchar>((a[c] * grey + (255 - a[c]) * px[x][k]) / 255.0);
    }
  }
}

void draw_plate(cv::Mat& frame, cv::Rect box, int grey) {
  box &= cv::Rect(0, 0, frame.cols, frame.rows);
  if (box.empty()) return;
  cv::Mat roi = frame(box);
  const cv::Mat plate(roi.size(), roi.type(), cv::Scalar::all(grey));
  cv::addWeighted(plate, kPlateAlpha, roi, 1.0 - kPlateAlpha, 0.0, roi);
}

// Padlock (closed or with its shackle raised and swung open) and the word, as coverage.
cv::Mat label_coverage(bool locked) {
  cv::Mat cov(kLockTemplateBox.height, kLockTemplateBox.width, CV_8UC1, cv::Scalar(0));
  const cv::Rect body(3, 11, 15, 11);
  cv::rectangle(cov, body, cv::Scalar(255), cv::FILLED, cv::LINE_AA);
  cv::rectangle(cov, cv::Rect(9, 14, 3, 5), cv::Scalar(0), cv::FILLED);  // keyhole
  if (locked) {
    cv::ellipse(cov, {10, 11}, {5, 7}, 0, 180, 360, cv::Scalar(255), 2, cv::LINE_AA);
  } else {
    cv::ellipse(cov, {15, 6}, {5, 5}, 0, 180, 360, cv::Scalar(255), 2, cv::LINE_AA);
    cv::line(cov, {20, 6}, {20, 11}, cv::Scalar(255), 2, cv::LINE_AA);
  }
  cv::putText(cov, std::string(kLabelWord), {27, 20}, cv::FONT_HERSHEY_SIMPLEX, 0.62, cv::Scalar(255), 2, cv::LINE_AA);
  return cov;
}

}  // namespace

const std::array<ReadoutFont, 3> kReadoutFonts{
    {{cv::FONT_HERSHEY_SIMPLEX, 0.75, 2}, {cv::FONT_HERSHEY_DUPLEX, 0.68, 2}, {cv::FONT_HERSHEY_SIMPLEX, 0.62, 2}}};

ReadoutGreys readout_greys(ReadoutLight light) {
  switch (light) {
    case ReadoutLight::daylight:
      return {240, 168};
    case ReadoutLight::dim:
      return {132, 26};
    case ReadoutLight::night:
      break;
  }
  return {232, 26};
}

ReadoutText render_readout_text(std::string_view text, const ReadoutFont& font) {
  std::vector<cv::Mat> sprites;
  int width = 0;
  int height = 0;
  for (const char c : text) {
    sprites.push_back(glyph_sprite(c, font));
    width += sprites.back().cols + (sprites.size() > 1 ? kGlyphGap : 0);
    height = std::max(height, sprites.back().rows);
  }
  ReadoutText out{cv::Mat(std::max(height, 1), std::max(width, 1), CV_8UC1, cv::Scalar(0)), {}};
  int x = 0;
  for (const cv::Mat& s : sprites) {
    const cv::Rect box(x, height - s.rows, s.cols, s.rows);
    s.copyTo(out.coverage(box));
    out.glyphs.push_back(box);
    x += s.cols + kGlyphGap;
  }
  return out;
}

void draw_line_readout(cv::Mat& frame, cv::Point hook_anchor, const LineReadout& readout) {
  CV_Assert(frame.type() == CV_8UC3);
  const ReadoutGreys greys = readout_greys(readout.light);
  draw_plate(frame, kReadoutPlate + hook_anchor, greys.plate);

  const ReadoutFont& font = kReadoutFonts.at(static_cast<std::size_t>(readout.font));
  const ReadoutText text = render_readout_text(readout.text, font);
  const cv::Point box = kReadoutBox.tl() + hook_anchor + readout.text_shift;
  blend_grey(frame, text.coverage, {box.x + kTextLeft, box.y + kBaselineRow - text.coverage.rows}, greys.text);

  if (readout.label) blend_grey(frame, label_coverage(readout.locked), kLockTemplateBox.tl() + hook_anchor, greys.text);
}

}  // namespace scene
