// qf-probe needs | offer | trap <png...>: what the side tasks see in a picture of the game window
// (the picture is the window's client area at its own size).
#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "core/clock.h"
#include "core/json.h"
#include "platform/screen_grabber.h"
#include "probe/probe.h"
#include "tasks/needs_care.h"
#include "tasks/offer_guard.h"
#include "tasks/trap_game.h"

namespace probe {
namespace {

// The picture as the whole screen, with the game window filling it.
class PictureScreen final : public platform::ScreenGrabber {
 public:
  explicit PictureScreen(const cv::Mat& picture) { cv::cvtColor(picture, screen_, cv::COLOR_BGR2BGRA); }
  platform::Box box() const { return {0, 0, screen_.cols, screen_.rows}; }
  void grab_into(const platform::Box& region, cv::Mat& out) override {
    out.create(std::max(region.height, 0), std::max(region.width, 0), CV_8UC4);
    out.setTo(cv::Scalar::all(0));
    const cv::Rect wanted(region.left, region.top, out.cols, out.rows);
    const cv::Rect inside = wanted & cv::Rect(0, 0, screen_.cols, screen_.rows);
    if (!inside.empty()) screen_(inside).copyTo(out(inside - wanted.tl()));
  }

 private:
  cv::Mat screen_;
};

}  // namespace

int needs_command(const std::vector<std::string>& args) {
  return for_each_frame(args, "needs", [](const cv::Mat& picture) {
    PictureScreen screen(picture);
    core::Json chips = core::Json::object();
    for (const tasks::NeedSlot& need : tasks::kNeedSlots)
      chips[std::string(need.name)] = tasks::chip_is_red(tasks::NeedsCare::grab(screen, screen.box(), need.chip));
    return chips;
  });
}

int offer_command(const std::vector<std::string>& args) {
  const tasks::OfferDetector detector;
  return for_each_frame(args, "offer", [&detector](const cv::Mat& picture) -> core::Json {
    const auto found = detector.find(reference_frame(picture));
    return found ? found->to_json() : core::Json(nullptr);
  });
}

int trap_command(const std::vector<std::string>& args) {
  tasks::TrapGame trap(false, nullptr, core::SteadyClock::instance());
  return for_each_frame(args, "trap", [&trap](const cv::Mat& picture) {
    PictureScreen screen(picture);
    return tasks::measure(trap.grab(screen, screen.box())).to_json();
  });
}

}  // namespace probe
