#include "vision/line/glyph_cut.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "vision/line/glyph_bank.h"

namespace vision {

void neutral_mask(const cv::Mat& crop, cv::Mat& neutral) {
  CV_Assert(crop.type() == CV_8UC3);
  neutral.create(crop.size(), CV_8UC1);
  for (int r = 0; r < crop.rows; ++r) {
    const auto* px = crop.ptr<cv::Vec3b>(r);
    auto* out = neutral.ptr<uchar>(r);
    for (int c = 0; c < crop.cols; ++c) {
      const int hi = std::max({px[c][0], px[c][1], px[c][2]});
      const int lo = std::min({px[c][0], px[c][1], px[c][2]});
      out[c] = hi - lo < kNeutralSpread ? 1 : 0;
    }
  }
}

void threshold_mask(const cv::Mat& intensity, const cv::Mat& neutral, int threshold, cv::Mat& mask) {
  CV_Assert((intensity.type() == CV_8UC1 || intensity.type() == CV_16SC1) && neutral.type() == CV_8UC1 &&
            neutral.size() == intensity.size());
  mask.create(intensity.size(), CV_8UC1);
  for (int r = 0; r < intensity.rows; ++r) {
    const uchar* n = neutral.ptr<uchar>(r);
    uchar* out = mask.ptr<uchar>(r);
    if (intensity.type() == CV_8UC1) {
      const uchar* v = intensity.ptr<uchar>(r);
      for (int c = 0; c < intensity.cols; ++c) out[c] = (v[c] > threshold && n[c]) ? 1 : 0;
    } else {
      const short* v = intensity.ptr<short>(r);
      for (int c = 0; c < intensity.cols; ++c) out[c] = (v[c] > threshold && n[c]) ? 1 : 0;
    }
  }
}

cv::Mat fixed_threshold_mask(const cv::Mat& crop) {
  cv::Mat grey, neutral, mask;
  cv::cvtColor(crop, grey, cv::COLOR_BGR2GRAY);
  neutral_mask(crop, neutral);
  threshold_mask(grey, neutral, kFixedGreyThreshold, mask);
  return mask;
}

std::vector<GlyphBox> sorted_components(const cv::Mat& mask, int min_area) {
  cv::Mat labels, stats, centroids;
  const int count = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);
  std::vector<GlyphBox> boxes;
  for (int i = 1; i < count; ++i) {
    const int* s = stats.ptr<int>(i);
    if (s[cv::CC_STAT_AREA] < min_area) continue;
    boxes.push_back(
        {s[cv::CC_STAT_LEFT], s[cv::CC_STAT_TOP], s[cv::CC_STAT_WIDTH], s[cv::CC_STAT_HEIGHT], s[cv::CC_STAT_AREA]});
  }
  std::stable_sort(boxes.begin(), boxes.end(), [](const GlyphBox& a, const GlyphBox& b) { return a.left < b.left; });
  return boxes;
}

void cut_glyph(const cv::Mat& mask, const GlyphBox& box, cv::Mat& glyph) {
  cv::resize(mask(cv::Rect(box.left, box.top, box.width, box.height)), glyph, cv::Size(kGlyphColumns, kGlyphRows), 0, 0,
             cv::INTER_NEAREST);
}

}  // namespace vision
