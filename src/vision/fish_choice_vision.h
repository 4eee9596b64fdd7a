#pragma once
// Keep-or-release dialog detector: finds the two buttons of the catch-result dialog in its
// fixed strip of the reference frame and tells whether the full-inventory marking is shown.
#include <optional>

#include <opencv2/core/mat.hpp>

#include "core/json_fwd.h"
#include "vision/matching/template_peak.h"

namespace vision {

// A button's best match: its score and its centre in reference-frame pixels.
struct ButtonMatch {
  double score = 0.0;
  double x = 0.0;
  double y = 0.0;
};

struct FishChoice {
  ButtonMatch keep;
  ButtonMatch release;
  double score = 0.0;  // the lower of the two button scores
  bool inventory_full = false;

  // {"points": {"keep": [x, y], "release": [x, y]}, "score": s, "inventory_full": b}
  core::Json to_json() const;
};

// The arrangement rule on two matches: each scores at least 0.8, the centres lie on one row within
// 4 px, and release is 180 to 320 px (both included) right of keep.
bool buttons_arranged(const ButtonMatch& keep, const ButtonMatch& release);

class FishChoiceVision {
 public:
  // (x0, y0, x1, y1) of the button strip in the reference frame, ends exclusive: 600 x 130.
  static constexpr int REGION[4] = {700, 755, 1300, 885};
  static constexpr double kMinScore = 0.8;
  static constexpr int kMinOrangePixels = 150;

  // Loads assets/choice_keep.png and assets/choice_release.png as grey images.
  FishChoiceVision();

  // `image`: the REGION of the reference frame as its own BGR image (130 rows, 600 columns);
  // any other size gives nothing. Each button's best match is the maximum of the whole
  // normalised-correlation map (the first in scan order among equals), found without scoring
  // every placement (see template_peak.h).
  std::optional<FishChoice> find(const cv::Mat& image) const;

  // At least 150 orange pixels (HSV hue 10..30, saturation >= 110, value >= 150) in the band
  // 21 to 60 px above and -150..+159 px beside the keep centre (reference pixels).
  bool inventory_full(const cv::Mat& image, double keep_x, double keep_y) const;

  const cv::Mat& keep_template() const { return keep_; }
  const cv::Mat& release_template() const { return release_; }

 private:
  cv::Mat keep_;
  cv::Mat release_;
  PeakTemplate keep_peak_;
  PeakTemplate release_peak_;
};

}  // namespace vision
