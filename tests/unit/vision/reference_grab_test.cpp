// The whole client as the reference frame: B,G,R at 1920 x 1080 whatever the client's size, the
// grab checked, and the buffers kept from call to call.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "core/errors.h"
#include "platform/screen_grabber.h"
#include "scene_change_frames.h"
#include "support/fake_screen_grabber.h"
#include "vision/reference_grab.h"

namespace vision {
namespace {

// A screen with the client picture at (left, top) and white around it.
cv::Mat screen_with(const cv::Mat& client, int left, int top) {
  cv::Mat screen(1600 + client.rows, 2000 + client.cols, CV_8UC3, cv::Scalar::all(255));
  client.copyTo(screen(cv::Rect(left, top, client.cols, client.rows)));
  return screen;
}

TEST(ReferenceGrab, ClientsOfAnySizeBecomeTheAreaScaledReferenceFrame) {
  const cv::Mat spot = scene_frames::fishing_spot();
  for (const cv::Size size : {cv::Size(1920, 1080), cv::Size(1280, 720), cv::Size(2560, 1440)}) {
    SCOPED_TRACE(size.width);
    const cv::Mat client = scene_frames::as_client(spot, size);
    test_support::FakeScreenGrabber screen;
    screen.set_screen(screen_with(client, 30, 40));
    ReferenceGrab grab;
    const cv::Mat& frame = grab.grab(screen, {30, 40, size.width, size.height});
    ASSERT_EQ(frame.type(), CV_8UC3);
    ASSERT_EQ(frame.size(), cv::Size(1920, 1080));
    EXPECT_EQ(cv::norm(frame, scene_frames::as_client(client, {1920, 1080}), cv::NORM_INF), 0.0);
    const uchar* buffer = frame.data;
    EXPECT_EQ(grab.grab(screen, {30, 40, size.width, size.height}).data, buffer) << "buffers are reused";
  }
}

// A grabber that answers every region with one fixed matrix.
class FixedGrabber final : public platform::ScreenGrabber {
 public:
  explicit FixedGrabber(cv::Mat picture) : picture_(std::move(picture)) {}
  void grab_into(const platform::Box&, cv::Mat& out) override { picture_.copyTo(out); }

 private:
  cv::Mat picture_;
};

TEST(ReferenceGrab, AGrabOfTheWrongShapeIsAFrameGrabError) {
  struct Case {
    const char* name;
    platform::Box box;
    cv::Mat grabbed;
  };
  const std::vector<Case> cases{
      {"no area", {0, 0, 0, 720}, cv::Mat()},
      {"smaller than the box", {0, 0, 1280, 720}, cv::Mat(700, 1280, CV_8UC4)},
      {"three channels", {0, 0, 1280, 720}, cv::Mat(720, 1280, CV_8UC3)},
      {"16-bit channels", {0, 0, 1280, 720}, cv::Mat(720, 1280, CV_16UC4)},
  };
  for (const Case& c : cases) {
    FixedGrabber screen(c.grabbed);
    ReferenceGrab grab;
    try {
      grab.grab(screen, c.box);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const core::CodedError& e) {
      EXPECT_EQ(e.code(), "frame_grab") << c.name;
    }
  }
}

}  // namespace
}  // namespace vision
