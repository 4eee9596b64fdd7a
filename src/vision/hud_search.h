#pragma once
// Search of the HUD words of the fishing phases by normalised correlation of horizontal-gradient
// images, at full scale or as a half-scale pass refined at full scale around each peak.
#include <string>
#include <utility>
#include <vector>

#include <opencv2/core/mat.hpp>

#include "vision/matching/template_correlation.h"

namespace vision {

// The horizontal intensity gradient (Sobel, dx = 1, aperture 3, 32-bit float, signed), with the
// image treated as an image of its own even when it is a view into a larger one.
cv::Mat text_edges(const cv::Mat& gray);
// The same written into `edges`, whose memory is reused when it already has the size and type.
void text_edges(const cv::Mat& gray, cv::Mat& edges);

// The half-size edge image: text_edges(gray) resized by 0.5 with area interpolation. For an 8-bit
// image of even size it is computed in one pass without the full-size edge image.
cv::Mat half_text_edges(const cv::Mat& gray);
// The same written into `half`, whose memory is reused when it already has the size and type.
void half_text_edges(const cv::Mat& gray, cv::Mat& half);

struct HudHit {
  std::string name;
  double score = 0.0;
  int x = 0;  // top-left corner of the word in the searched image
  int y = 0;
};

class HudTextSearch {
 public:
  using TemplateMap = std::vector<std::pair<std::string, cv::Mat>>;  // name -> picture, in order

  // Takes single-channel 8-bit grey templates; keeps their edge images and half-size edge images.
  explicit HudTextSearch(const TemplateMap& templates);

  // Searches `gray` (single-channel 8-bit) for the named words in the given order.
  // coarse off: one hit per name whose template fits, whatever its score.
  // coarse on: half-scale peaks of at least 0.38 (up to three for "hook" and "reel", one for any
  // other name), each refined in a 12 x 12 full-scale window; the refined score is reported.
  // A name that is not a key of the template map throws std::out_of_range.
  std::vector<HudHit> match(const cv::Mat& gray, const std::vector<std::string>& names, bool coarse = false) const;

  // name -> edge image, and name -> half-size edge image, in the construction order.
  TemplateMap templates() const;
  TemplateMap small() const;

 private:
  struct Entry {
    std::string name;
    PreparedTemplate edges;
    PreparedTemplate small;
  };
  const Entry& entry(const std::string& name) const;
  // Reads up to the name's peak budget of half-scale peaks from `scores` (suppressing each) and
  // appends each peak's full-scale refinement.
  void refine_peaks(const cv::Mat& gray, const Entry& e, cv::Mat& scores, std::vector<HudHit>& hits) const;
  // The full-scale search: each wanted entry's first best placement over the whole image (a null
  // entry is skipped).
  std::vector<HudHit> full_scale(const cv::Mat& gray, const std::vector<const Entry*>& wanted) const;

  std::vector<Entry> entries_;
};

}  // namespace vision
