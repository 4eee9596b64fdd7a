#include "engine/run/frame_readers.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <string>

#include "core/errors.h"
#include "platform/screen_grabber.h"
#include "vision/detection.h"
#include "vision/fish_choice_vision.h"
#include "vision/reference_grab.h"

namespace engine {
namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

}  // namespace

RegionMapping map_region(const platform::Box& box, const ReferenceRect& rect) {
  RegionMapping m;
  m.sx = box.width / 1920.0;
  m.sy = box.height / 1080.0;
  m.left = std::max(0, static_cast<int>(std::floor(rect.x0 * m.sx)) - 1);
  m.top = std::max(0, static_cast<int>(std::floor(rect.y0 * m.sy)) - 1);
  m.right = std::min(box.width, static_cast<int>(std::ceil(rect.x1 * m.sx)) + 1);
  m.bottom = std::min(box.height, static_cast<int>(std::ceil(rect.y1 * m.sy)) + 1);
  m.grab = platform::Box{box.left + m.left, box.top + m.top, m.right - m.left, m.bottom - m.top};
  return m;
}

ReferenceRect tracking_window(const vision::Detection& anchor) {
  const int x = anchor.x;
  const int y = anchor.y;
  ReferenceRect r;
  r.x0 = std::max(0, x - 220);
  r.x1 = std::min(kWidth, x + 450);
  r.y0 = std::max(0, anchor.phase == "cast_power" ? y - 260 : y - 160);
  r.y1 = std::min(kHeight, anchor.phase == "cast" ? y + 540 : y + 220);
  return r;
}

ReferenceRect choice_region() {
  const auto& region = vision::FishChoiceVision::REGION;
  return ReferenceRect{region[0], region[1], region[2], region[3]};
}

// The sampling maps of one reference rectangle in one client size: for every output pixel the
// position of its centre among the grabbed pixels, kept while rectangle and client size stay.
// Every row of map_x is the same and every row of map_y one value.
struct FrameReaders::SampledRegion {
  int box_width = -1;
  int box_height = -1;
  ReferenceRect rect;
  bool whole_pixels = false;  // every position is a whole number: a plain copy from (dx, dy)
  int dx = 0;
  int dy = 0;
  cv::Mat map_x;  // CV_32FC1, rect height x rect width
  cv::Mat map_y;

  void prepare(const platform::Box& box, const ReferenceRect& r, const RegionMapping& m) {
    if (box.width == box_width && box.height == box_height && r == rect) return;
    box_width = box.width;
    box_height = box.height;
    rect = r;
    // At the reference size a position is (x0 + i) - left: no pixel is blended.
    whole_pixels = m.sx == 1.0 && m.sy == 1.0;
    dx = r.x0 - m.left;
    dy = r.y0 - m.top;
    if (whole_pixels) return;
    const int w = r.width();
    const int h = r.height();
    map_x.create(h, w, CV_32FC1);
    map_y.create(h, w, CV_32FC1);
    float* first = map_x.ptr<float>(0);
    for (int i = 0; i < w; ++i) first[i] = static_cast<float>((r.x0 + i + 0.5) * m.sx - 0.5 - m.left);
    for (int j = 0; j < h; ++j) {
      if (j > 0) std::copy(first, first + w, map_x.ptr<float>(j));
      float* row = map_y.ptr<float>(j);
      std::fill(row, row + w, static_cast<float>((r.y0 + j + 0.5) * m.sy - 0.5 - m.top));
    }
  }

  // `grabbed` (B,G,R,X) resampled into `target` (B,G,R, rect size; written in place when it already
  // has that size); `bgr` is scratch space.
  void resample(const cv::Mat& grabbed, cv::Mat& bgr, cv::Mat& target) const {
    if (whole_pixels) {
      cv::cvtColor(grabbed(cv::Rect(dx, dy, rect.width(), rect.height())), target, cv::COLOR_BGRA2BGR);
      return;
    }
    cv::cvtColor(grabbed, bgr, cv::COLOR_BGRA2BGR);
    cv::remap(bgr, target, map_x, map_y, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar());
  }
};

FrameReaders::FrameReaders()
    : window_maps_(std::make_unique<SampledRegion>()), choice_maps_(std::make_unique<SampledRegion>()) {}
FrameReaders::~FrameReaders() = default;

void FrameReaders::grab_checked(platform::ScreenGrabber& screen, const platform::Box& region) {
  vision::grab_checked(screen, region, grabbed_);
}

const cv::Mat& FrameReaders::read_game_frame(platform::ScreenGrabber& screen, const platform::Box& box,
                                             const vision::Detection* previous) {
  if (previous == nullptr || previous->phase == "unknown") return whole_client(screen, box);
  return tracking(screen, box, tracking_window(*previous));
}

const cv::Mat& FrameReaders::whole_client(platform::ScreenGrabber& screen, const platform::Box& box) {
  grab_checked(screen, box);
  const cv::Size reference(kWidth, kHeight);
  if (grabbed_.size() == reference) {
    cv::cvtColor(grabbed_, frame_, cv::COLOR_BGRA2BGR);
  } else if (grabbed_.total() > static_cast<std::size_t>(reference.area())) {
    // Scale first: the fourth byte is then dropped from the smaller picture.
    cv::resize(grabbed_, scaled_, reference, 0, 0, cv::INTER_LINEAR);
    cv::cvtColor(scaled_, frame_, cv::COLOR_BGRA2BGR);
  } else {
    cv::cvtColor(grabbed_, bgr_, cv::COLOR_BGRA2BGR);
    cv::resize(bgr_, frame_, reference, 0, 0, cv::INTER_LINEAR);
  }
  return frame_;
}

const cv::Mat& FrameReaders::tracking(platform::ScreenGrabber& screen, const platform::Box& box,
                                      const ReferenceRect& window) {
  if (window.width() <= 0 || window.height() <= 0) {
    throw core::CodedError("tracking_window", "the tracking window round the anchor is empty");
  }
  const RegionMapping m = map_region(box, window);
  grab_checked(screen, m.grab);
  window_maps_->prepare(box, window, m);

  if (canvas_.empty()) {
    canvas_.create(kHeight, kWidth, CV_8UC3);
    canvas_.setTo(cv::Scalar::all(0));
  } else if (!painted_.empty()) {
    canvas_(painted_).setTo(cv::Scalar::all(0));
  }
  const cv::Rect place(window.x0, window.y0, window.width(), window.height());
  cv::Mat target = canvas_(place);
  const uchar* inside = target.data;
  window_maps_->resample(grabbed_, bgr_, target);
  CV_Assert(target.data == inside);  // written in place, never into a new buffer
  painted_ = place;
  return canvas_;
}

const cv::Mat& FrameReaders::read_choice_region(platform::ScreenGrabber& screen, const platform::Box& box) {
  const ReferenceRect region = choice_region();
  const RegionMapping m = map_region(box, region);
  grab_checked(screen, m.grab);
  choice_maps_->prepare(box, region, m);
  choice_maps_->resample(grabbed_, bgr_, choice_);
  return choice_;
}

}  // namespace engine
