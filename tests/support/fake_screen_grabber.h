#pragma once
// Screen grabber fake: a settable screen picture (CV_8UC4, B,G,R,X) cut like the real grabber,
// black outside the screen. Counts grabs and keeps their regions. Thread-safe.
#include <memory>
#include <mutex>
#include <vector>

#include "platform/screen_grabber.h"

namespace test_support {

class FakeScreenGrabber final : public platform::ScreenGrabber {
 public:
  FakeScreenGrabber();
  ~FakeScreenGrabber() override;
  // The whole screen; a CV_8UC3 picture is widened to four channels.
  void set_screen(const cv::Mat& screen);
  int grabs() const;
  // The region of every grab so far, in order.
  std::vector<platform::Box> regions() const;
  void grab_into(const platform::Box& region, cv::Mat& out) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace test_support
