#include "fake_screen_grabber.h"

#include <algorithm>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace test_support {

struct FakeScreenGrabber::State {
  mutable std::mutex mutex;
  cv::Mat screen;
  int grabs = 0;
  std::vector<platform::Box> regions;
};

FakeScreenGrabber::FakeScreenGrabber() : state_(std::make_unique<State>()) {}
FakeScreenGrabber::~FakeScreenGrabber() = default;

void FakeScreenGrabber::set_screen(const cv::Mat& screen) {
  std::lock_guard lock(state_->mutex);
  if (screen.channels() == 3) cv::cvtColor(screen, state_->screen, cv::COLOR_BGR2BGRA);
  else state_->screen = screen.clone();
}

int FakeScreenGrabber::grabs() const {
  std::lock_guard lock(state_->mutex);
  return state_->grabs;
}

std::vector<platform::Box> FakeScreenGrabber::regions() const {
  std::lock_guard lock(state_->mutex);
  return state_->regions;
}

void FakeScreenGrabber::grab_into(const platform::Box& region, cv::Mat& out) {
  std::lock_guard lock(state_->mutex);
  ++state_->grabs;
  state_->regions.push_back(region);
  out.create(std::max(region.height, 0), std::max(region.width, 0), CV_8UC4);
  out.setTo(cv::Scalar::all(0));
  const cv::Rect wanted(region.left, region.top, out.cols, out.rows);
  const cv::Rect inside = wanted & cv::Rect(0, 0, state_->screen.cols, state_->screen.rows);
  if (inside.area() == 0) return;
  state_->screen(inside).copyTo(out(inside - wanted.tl()));
}

}  // namespace test_support
