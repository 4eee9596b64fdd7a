// The frame readers against the real X11 grabber: the simulated game shows a picture of coloured
// blocks at the client size, and every reader output pixel whose source lies well inside a block
// must carry that block's colour; at the reference size the pixels come back unchanged.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

#include "core/json.h"
#include "core/pyjson.h"
#include "engine/run/frame_readers.h"
#include "platform/desktop.h"
#include "platform/screen_grabber.h"
#include "support/test_env.h"
#include "support/xvfb.h"
#include "vision/detection.h"

namespace {

using test_support::ChildProcess;
using test_support::XvfbDisplay;

constexpr int kBlock = 24;  // client pixels per block side

cv::Vec3b block_colour(int column, int row) {
  return cv::Vec3b(static_cast<uchar>((column * 37 + 11) % 256), static_cast<uchar>((row * 53 + 29) % 256),
                   static_cast<uchar>((column * row * 11 + 60) % 256));
}

cv::Mat block_picture(int width, int height) {
  cv::Mat picture(height, width, CV_8UC3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) picture.at<cv::Vec3b>(y, x) = block_colour(x / kBlock, y / kBlock);
  return picture;
}

// The simulated game at (x, y) with a client of the picture's size; returns once it is on screen.
class ShownGame {
 public:
  ShownGame(const std::string& display, int x, int y, const cv::Mat& picture, const std::filesystem::path& folder)
      : png_((folder / ("game_" + std::to_string(picture.cols) + ".png")).string()) {
    cv::imwrite(png_, picture);
    ChildProcess::Options child;
    child.argv = {QF_SIMGAME_PATH,
                  "--display",
                  display,
                  "--x",
                  std::to_string(x),
                  "--y",
                  std::to_string(y),
                  "--width",
                  std::to_string(picture.cols),
                  "--height",
                  std::to_string(picture.rows),
                  "--image",
                  png_,
                  "--focus"};
    child.capture_stdout = true;
    process_ = std::make_unique<ChildProcess>(std::move(child));
    while (auto line = process_->read_line(20.0)) {
      const core::Json event = core::loads(*line);
      if (event["event"] == "ready") {
        window_ = event["window"].get<platform::WindowId>();
        return;
      }
    }
    throw std::runtime_error("the simulated game did not get ready");
  }
  platform::WindowId window() const { return window_; }

 private:
  std::string png_;
  std::unique_ptr<ChildProcess> process_;
  platform::WindowId window_ = 0;
};

// Where a reference pixel's centre falls in the client, and whether bilinear sampling there reads
// two pixels of one block (a margin of 0.55 pixel keeps clear of the 1/32-pixel rounding of the
// sampling positions, and a sample one pixel off its place meets the neighbouring block).
struct Source {
  double x;
  double y;
  bool clear;
};

Source source_of(int ref_x, int ref_y, const platform::Box& box) {
  const double x = (ref_x + 0.5) * (box.width / 1920.0) - 0.5;
  const double y = (ref_y + 0.5) * (box.height / 1080.0) - 0.5;
  const auto inner = [](double v) {
    const double offset = std::fmod(v + 0.5, kBlock);
    return offset >= 0.55 && offset <= kBlock - 1.55;
  };
  return {x, y, inner(x) && inner(y)};
}

// Checks `image` (the reference rectangle `rect`) pixel by pixel on a grid; gives the count checked.
int expect_blocks(const cv::Mat& image, const engine::ReferenceRect& rect, const platform::Box& box) {
  int checked = 0;
  for (int j = 0; j < rect.height(); j += 3) {
    for (int i = 0; i < rect.width(); i += 3) {
      const Source s = source_of(rect.x0 + i, rect.y0 + j, box);
      if (!s.clear) continue;
      const cv::Vec3b expected =
          block_colour(static_cast<int>((s.x + 0.5) / kBlock), static_cast<int>((s.y + 0.5) / kBlock));
      const cv::Vec3b got = image.at<cv::Vec3b>(j, i);
      if (got != expected) {
        ADD_FAILURE() << "reference pixel (" << rect.x0 + i << ", " << rect.y0 + j << ")";
        return checked;
      }
      ++checked;
    }
  }
  return checked;
}

class EngineReadersX11 : public ::testing::TestWithParam<platform::Box> {
 protected:
  void SetUp() override {
    QF_REQUIRE_XVFB();
    xvfb = std::make_unique<XvfbDisplay>(2000, 1200);
  }
  std::unique_ptr<XvfbDisplay> xvfb;
  test_support::TempFolder folder{"qf-engine-readers"};
};

TEST_P(EngineReadersX11, ReadersGiveThePaintedPixelsAtTheirMappedPlaces) {
  const platform::Box placed = GetParam();
  const cv::Mat picture = block_picture(placed.width, placed.height);
  ShownGame game(xvfb->name(), placed.left, placed.top, picture, folder.path());
  auto desktop = platform::make_desktop(xvfb->display());
  const std::optional<platform::Box> box = desktop->client_box(game.window());
  ASSERT_TRUE(box.has_value());
  ASSERT_EQ(*box, placed);

  auto grabber = platform::make_screen_grabber(xvfb->display());
  engine::FrameReaders readers;
  const bool reference = box->width == 1920 && box->height == 1080;
  cv::Mat scaled;
  cv::resize(picture, scaled, cv::Size(1920, 1080), 0, 0, cv::INTER_LINEAR);

  // The window is painted once it is mapped; give the server a moment to show it.
  ASSERT_TRUE(test_support::wait_until(
      [&] { return cv::norm(readers.read_game_frame(*grabber, *box), scaled, cv::NORM_INF) == 0.0; }, 5.0, 0.02));
  const cv::Mat& whole = readers.read_game_frame(*grabber, *box);
  EXPECT_EQ(cv::norm(whole, reference ? picture : scaled, cv::NORM_INF), 0.0);

  for (const vision::Detection& anchor :
       {vision::Detection("hook", 0.9, 960, 520), vision::Detection("cast", 0.9, 150, 700),
        vision::Detection("cast_power", 0.9, 1700, 240)}) {
    SCOPED_TRACE(anchor.phase);
    const engine::ReferenceRect window = engine::tracking_window(anchor);
    const cv::Mat& canvas = readers.read_game_frame(*grabber, *box, &anchor);
    ASSERT_EQ(canvas.size(), cv::Size(1920, 1080));
    const cv::Rect place(window.x0, window.y0, window.width(), window.height());
    if (reference) {
      EXPECT_EQ(cv::norm(canvas(place), picture(place), cv::NORM_INF), 0.0);
    } else {
      EXPECT_GT(expect_blocks(canvas(place), window, *box), 5000);
    }
    cv::Mat outside = canvas.clone();
    outside(place).setTo(cv::Scalar::all(0));
    EXPECT_EQ(cv::countNonZero(outside.reshape(1)), 0);
  }

  const engine::ReferenceRect region = engine::choice_region();
  const cv::Mat& choice = readers.read_choice_region(*grabber, *box);
  ASSERT_EQ(choice.size(), cv::Size(600, 130));
  if (reference) {
    EXPECT_EQ(cv::norm(choice, picture(cv::Rect(700, 755, 600, 130)), cv::NORM_INF), 0.0);
  } else {
    EXPECT_GT(expect_blocks(choice, region, *box), 3000);
  }
}

INSTANTIATE_TEST_SUITE_P(ClientSizes, EngineReadersX11,
                         ::testing::Values(platform::Box{30, 40, 1920, 1080}, platform::Box{100, 60, 1280, 720}),
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
                         });

}  // namespace
