#pragma once
// A screen grabber that the test feeds one grab at a time, for code that grabs on a thread of its
// own: each grab waits until the test has queued the next step (a picture, given exactly as
// queued whatever the region, or a failure to throw), then advances the fake clock, if any, by
// `seconds_per_grab`. `wait_idle` returns once every queued step has been taken and the code
// under test has come back for another one, or has closed its grabber (so each step has been
// dealt with in full). `close` lets every grab from then on return the last picture again without
// advancing the clock (black before any picture), so that the thread can be stopped and joined.
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>

#include <opencv2/core/mat.hpp>

#include "core/clock.h"
#include "platform/screen_grabber.h"

namespace test_support {

class ScriptedScreenGrabber {
 public:
  explicit ScriptedScreenGrabber(core::FakeClock* clock = nullptr, double seconds_per_grab = 0.0);

  // A CV_8UC3 picture is widened to four channels.
  void push(const cv::Mat& picture);
  void push_failure(std::exception_ptr failure);
  // Pushes one step and waits until it has been dealt with; false on a time-out.
  bool feed(const cv::Mat& picture, double timeout_seconds = 10.0);
  bool wait_idle(double timeout_seconds = 10.0);
  void close();

  // A grabber for the code under test (any number; each one counts as opened until destroyed).
  std::unique_ptr<platform::ScreenGrabber> open();
  int grabbers_open() const;  // opened and not yet destroyed
  int grabs() const;

 private:
  class Handle;
  struct Step {
    cv::Mat picture;
    std::exception_ptr failure;
  };
  void grab_into(const platform::Box& region, cv::Mat& out);
  void closed_handle();

  core::FakeClock* clock_;
  double seconds_per_grab_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Step> steps_;
  cv::Mat last_;
  bool closed_ = false;
  int waiting_ = 0;  // grabs waiting for a step
  int opened_ = 0;
  int open_now_ = 0;
  int grabs_ = 0;
};

}  // namespace test_support
