#include "scripted_screen_grabber.h"

#include <chrono>

#include <opencv2/imgproc.hpp>

namespace test_support {

class ScriptedScreenGrabber::Handle final : public platform::ScreenGrabber {
 public:
  explicit Handle(ScriptedScreenGrabber& script) : script_(script) {}
  ~Handle() override { script_.closed_handle(); }
  void grab_into(const platform::Box& region, cv::Mat& out) override { script_.grab_into(region, out); }

 private:
  ScriptedScreenGrabber& script_;
};

ScriptedScreenGrabber::ScriptedScreenGrabber(core::FakeClock* clock, double seconds_per_grab)
    : clock_(clock), seconds_per_grab_(seconds_per_grab) {}

void ScriptedScreenGrabber::push(const cv::Mat& picture) {
  Step step;
  if (picture.channels() == 3) cv::cvtColor(picture, step.picture, cv::COLOR_BGR2BGRA);
  else step.picture = picture.clone();
  {
    std::lock_guard lock(mutex_);
    steps_.push_back(std::move(step));
  }
  changed_.notify_all();
}

void ScriptedScreenGrabber::push_failure(std::exception_ptr failure) {
  {
    std::lock_guard lock(mutex_);
    steps_.push_back({cv::Mat(), std::move(failure)});
  }
  changed_.notify_all();
}

bool ScriptedScreenGrabber::feed(const cv::Mat& picture, double timeout_seconds) {
  push(picture);
  return wait_idle(timeout_seconds);
}

bool ScriptedScreenGrabber::wait_idle(double timeout_seconds) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::duration<double>(timeout_seconds),
                           [&] { return steps_.empty() && (waiting_ > 0 || (opened_ > 0 && open_now_ == 0)); });
}

void ScriptedScreenGrabber::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
}

std::unique_ptr<platform::ScreenGrabber> ScriptedScreenGrabber::open() {
  std::lock_guard lock(mutex_);
  ++opened_;
  ++open_now_;
  return std::make_unique<Handle>(*this);
}

int ScriptedScreenGrabber::grabbers_open() const {
  std::lock_guard lock(mutex_);
  return open_now_;
}

int ScriptedScreenGrabber::grabs() const {
  std::lock_guard lock(mutex_);
  return grabs_;
}

void ScriptedScreenGrabber::grab_into(const platform::Box& region, cv::Mat& out) {
  std::unique_lock lock(mutex_);
  ++waiting_;
  changed_.notify_all();
  changed_.wait(lock, [&] { return closed_ || !steps_.empty(); });
  --waiting_;
  ++grabs_;
  if (steps_.empty()) {  // closed: the last picture again (black before any), time stands still
    if (last_.empty()) out = cv::Mat::zeros(region.height, region.width, CV_8UC4);
    else last_.copyTo(out);
    return;
  }
  Step step = std::move(steps_.front());
  steps_.pop_front();
  if (clock_ != nullptr) clock_->advance(seconds_per_grab_);
  changed_.notify_all();
  if (step.failure) std::rethrow_exception(step.failure);
  last_ = step.picture;
  last_.copyTo(out);
}

void ScriptedScreenGrabber::closed_handle() {
  {
    std::lock_guard lock(mutex_);
    --open_now_;
  }
  changed_.notify_all();
}

}  // namespace test_support
