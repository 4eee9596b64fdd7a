#pragma once
// Painted and composed line readouts for the line-length reader's tests.
#include <string>
#include <string_view>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "scene/line_readout.h"
#include "scene/scene.h"
#include "vision/line/line_length_vision.h"

namespace line_test {

inline const cv::Point kAnchor{810, 860};

// The reader made from <build>/assets, shared by a test program (construction reads the files).
inline vision::LineLengthVision& assets_reader() {
  static vision::LineLengthVision reader;
  return reader;
}

// A reference frame with the hook word and the readout at `anchor`; Gaussian noise of `noise`
// (seeded) added after drawing; then shown in a client of `window` size and scaled back to the
// reference size as the engine does (area down, bilinear up).
inline cv::Mat painted_frame(const scene::LineReadout& readout, cv::Point anchor = kAnchor, double noise = 0.0,
                             cv::Size window = {1920, 1080}, int seed = 3) {
  cv::Mat frame = scene::paint(scene::Scene{});
  scene::draw_word(frame, {"hook", anchor});
  scene::draw_line_readout(frame, anchor, readout);
  if (noise > 0.0) {
    cv::RNG rng(static_cast<std::uint64_t>(seed));
    cv::Mat offsets(frame.size(), CV_16SC3), wide;
    rng.fill(offsets, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(noise));
    frame.convertTo(wide, CV_16SC3);
    wide += offsets;
    wide.convertTo(frame, CV_8UC3);
  }
  if (window != frame.size()) {
    cv::Mat client;
    cv::resize(frame, client, window, 0, 0, cv::INTER_AREA);
    cv::resize(client, frame, cv::Size(1920, 1080));
  }
  return frame;
}

// The numbers crop the reader cuts at the anchor.
inline cv::Mat readout_crop(const cv::Mat& frame, cv::Point anchor = kAnchor) {
  return frame(cv::Rect(anchor.x + vision::kReadoutLeft, anchor.y + vision::kReadoutTop, vision::kReadoutColumns,
                        vision::kReadoutRows));
}

// One piece of a composed readout: a coverage picture (0..255) standing on the baseline.
struct Piece {
  cv::Mat coverage;
  int gap_before = 3;  // columns between the previous piece and this one
  int grey = 232;      // text grey where the coverage is full
  int lift = 0;        // rows between the baseline and the piece's bottom
};

// The readout font's glyphs of `text`.
inline std::vector<Piece> pieces_of(std::string_view text, int font = 0) {
  const scene::ReadoutText rendered = scene::render_readout_text(text, scene::kReadoutFonts.at(font));
  std::vector<Piece> pieces;
  for (const cv::Rect& box : rendered.glyphs) pieces.push_back({rendered.coverage(box).clone()});
  return pieces;
}

// A solid block of coverage.
inline Piece block(int width, int height, int gap_before = 3) {
  return {cv::Mat(height, width, CV_8UC1, cv::Scalar(255)), gap_before};
}

// The pieces as grey text on a neutral plate, left to right from column 6, their bottoms on row
// `baseline`. With `hard` the coverage is cut at half, so the text has no soft edges, and gaps are
// counted between the hard shapes.
inline cv::Mat compose(const std::vector<Piece>& pieces, bool hard = false, int plate = 26, cv::Size size = {250, 40},
                       int baseline = 31) {
  cv::Mat crop(size, CV_8UC3, cv::Scalar::all(plate));
  int x = 6;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    Piece p = pieces[i];
    if (hard) {
      const cv::Mat ink = p.coverage >= 128;
      p.coverage = ink(cv::boundingRect(ink));
    }
    if (i) x += p.gap_before;
    const int top = baseline - p.lift - p.coverage.rows;
    for (int r = 0; r < p.coverage.rows; ++r)
      for (int c = 0; c < p.coverage.cols; ++c) {
        const int a = p.coverage.at<uchar>(r, c);
        const int y = top + r, xx = x + c;
        if (a == 0 || y < 0 || xx < 0 || y >= size.height || xx >= size.width) continue;
        const auto v = cv::saturate_cast<uchar>((a * p.grey + (255 - a) * plate) / 255.0);
        crop.at<cv::Vec3b>(y, xx) = cv::Vec3b(v, v, v);
      }
    x += p.coverage.cols;
  }
  return crop;
}

// Text of a numbers map, or "" when absent.
inline std::string text_of(const std::optional<core::Json>& numbers) {
  return numbers ? numbers->at("text").get<std::string>() : std::string();
}

}  // namespace line_test
