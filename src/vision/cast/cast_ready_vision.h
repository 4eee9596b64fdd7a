#pragma once
// The fishing-setup acquisition: the options element and the cast-ready prompt found by edge
// templates at three scales, with the aim dot read for the cast verdict.
#include <memory>
#include <optional>
#include <vector>

#include <opencv2/core/mat.hpp>

#include "core/json_fwd.h"
#include "vision/cast/aim_marker.h"
#include "vision/matching/plane_correlation.h"
#include "vision/matching/template_correlation.h"

namespace vision {

// Offset from the options' top-left corner to the expected prompt top-left corner at `scale`:
// x = round(85 * scale) to the right, y = round(35 * scale) upwards, halves to even
// (1.0: 85, 35; 0.9: 76, 32; 1.1: 94, 38).
cv::Point prompt_offset(double scale);

// What one scale measured on a frame.
struct CastReadyMatch {
  double scale = 1.0;
  double options_score = 0.0;
  bool prompt_measured = false;  // the options passed and the prompt crop could hold the template
  double prompt_score = 0.0;
  cv::Point prompt_position;  // frame pixels: top-left corner of the best prompt match
};

// The decision on the measured scales (in pattern order) and the frame's aim marker: a scale
// qualifies when its options score and its prompt score are at least 0.7, or the options score is
// and the dot is red; the highest options score wins, an equal one keeps the earlier scale.
// "cast_ready" holds only with a white dot and a prompt score of at least 0.7.
std::optional<core::Json> cast_ready_result(const std::vector<CastReadyMatch>& matches, const AimMarker& marker);

class CastReadyVision {
 public:
  static constexpr double kMatchThreshold = 0.7;
  static constexpr double kScales[3] = {1.0, 0.9, 1.1};
  // The options search window in the reference frame (520 x 300).
  static constexpr int kWindowX = 700, kWindowY = 200, kWindowWidth = 520, kWindowHeight = 300;

  struct Pattern {
    double scale = 1.0;
    cv::Mat prompt;            // edge image (see edges)
    PreparedTemplate options;  // edge image, prepared for matching over the window
  };

  // Loads assets/cast_ready_prompt.png and assets/cast_ready_options.png as colour images.
  CastReadyVision();
  // From the two unscaled colour templates.
  CastReadyVision(const cv::Mat& prompt, const cv::Mat& options);

  // Horizontal gradient of an 8-bit B, G, R image: grey, Sobel dx=1 aperture 3 into 32-bit float with
  // the reflect-101 border of the image itself (a view into a larger picture is treated as an image
  // of its own). Same size, signed.
  static cv::Mat edges(const cv::Mat& image);
  // The same into `out`, whose buffer is reused when it has the size already.
  static void edges(const cv::Mat& image, cv::Mat& out);

  // Each scale's measurement on a 1920 x 1080 frame (empty for any other size). The prompt is
  // measured only for scales whose options score reaches 0.7.
  std::vector<CastReadyMatch> measure(const cv::Mat& image) const;

  // The result map ("aim_color", "cast_ready", "aim_center", "aim_pixels", "aim_background",
  // "prompt_score", "options_score", "acquisition": "fishing_setup_and_aim_dot",
  // "prompt_position", "prompt_scale"), or none.
  std::optional<core::Json> find(const cv::Mat& image) const;

  const std::vector<Pattern>& patterns() const { return patterns_; }

 private:
  // The prompt near the options found at `options_at` (window pixels), when their score passes.
  void measure_prompt(const cv::Mat& image, const Pattern& pattern, cv::Point options_at, CastReadyMatch& m) const;

  std::vector<Pattern> patterns_;
  // The options templates over the window, made once; none where the machine lacks the vector
  // instructions, and the window is then matched through CorrelationImage.
  std::unique_ptr<const PlaneCorrelation> options_planes_;
  // Per pattern, its prompt over a crop that the frame border does not clip (none where the
  // machine lacks the vector instructions); a clipped crop goes to cv::matchTemplate.
  std::vector<std::unique_ptr<const PlaneCorrelation>> prompt_planes_;
};

}  // namespace vision
