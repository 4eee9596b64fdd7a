// The catch-progress strip: one frame's reading and the monitor of its trend.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "core/json.h"
#include "reel_tracking_fixture.h"
#include "vision/reel/progress_strip.h"

namespace {

using reel_test::bgr_of_hue;

const cv::Point kAnchor{200, 120};  // strip origin (150, 98) in the frame below

// A filled segment of the strip, in strip coordinates; the left half of its columns in
// `left_hue`, the rest in `right_hue`.
struct Segment {
  int left, top, width, height;
  int left_hue, right_hue;
};

cv::Mat strip_frame(const std::vector<Segment>& segments, cv::Point anchor = kAnchor) {
  cv::Mat frame(300, 700, CV_8UC3, cv::Scalar(40, 36, 32));
  const cv::Point origin = anchor - cv::Point(50, 22);
  for (const Segment& s : segments) {
    const int half = s.width / 2;
    cv::rectangle(frame, cv::Rect(origin.x + s.left, origin.y + s.top, half, s.height), bgr_of_hue(s.left_hue),
                  cv::FILLED);
    cv::rectangle(frame, cv::Rect(origin.x + s.left + half, origin.y + s.top, s.width - half, s.height),
                  bgr_of_hue(s.right_hue), cv::FILLED);
  }
  return frame;
}

TEST(ProgressStrip, ColoursRoundTripExactly) {
  for (int hue : {2, 9, 10, 37, 38, 60, 95, 170, 178}) {
    cv::Mat bgr(1, 1, CV_8UC3, bgr_of_hue(hue)), hsv;
    cv::cvtColor(bgr, hsv, cv::COLOR_BGR2HSV);
    EXPECT_EQ(hsv.at<cv::Vec3b>(0, 0)[0], hue);
  }
}

TEST(ProgressStrip, Readings) {
  struct Case {
    const char* name;
    std::vector<Segment> segments;
    std::optional<core::Json> expected;
  } cases[] = {
      {"half filled",
       {{0, 6, 150, 5, 60, 60}},
       core::Json{{"fraction", 0.5}, {"color", "green"}, {"pixels", 150}, {"row", 6}, {"height", 5}}},
      {"starts at column 8",
       {{8, 6, 40, 5, 60, 60}},
       core::Json{{"fraction", 0.16}, {"color", "green"}, {"pixels", 40}, {"row", 6}, {"height", 5}}},
      {"starts at column 9", {{9, 6, 40, 5, 60, 60}}, std::nullopt},
      {"10 high", {{0, 2, 40, 10, 60, 60}}, std::nullopt},
      {"1 high", {{0, 2, 40, 1, 60, 60}}, std::nullopt},
      {"2 high",
       {{0, 2, 40, 2, 60, 60}},
       core::Json{{"fraction", 40 / 300.0}, {"color", "green"}, {"pixels", 40}, {"row", 2}, {"height", 2}}},
      {"9 high",
       {{0, 2, 40, 9, 60, 60}},
       core::Json{{"fraction", 40 / 300.0}, {"color", "green"}, {"pixels", 40}, {"row", 2}, {"height", 9}}},
      {"4 wide", {{0, 6, 4, 5, 60, 60}}, std::nullopt},
      {"equal widths: lower label",
       {{0, 1, 40, 3, 0, 0}, {0, 8, 40, 3, 60, 60}},
       core::Json{{"fraction", 40 / 300.0}, {"color", "red"}, {"pixels", 40}, {"row", 1}, {"height", 3}}},
      {"wider wins",
       {{0, 1, 40, 3, 0, 0}, {0, 8, 41, 3, 60, 60}},
       core::Json{{"fraction", 41 / 300.0}, {"color", "green"}, {"pixels", 41}, {"row", 8}, {"height", 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto reading = vision::read_progress(strip_frame(c.segments), kAnchor.x, kAnchor.y);
    ASSERT_EQ(reading.has_value(), c.expected.has_value());
    if (reading) EXPECT_EQ(reading->dump(), c.expected->dump());
  }
}

TEST(ProgressStrip, MedianHueNamesTheColour) {
  struct Case {
    int left_hue, right_hue;
    const char* colour;
  } cases[] = {
      {9, 10, "red"},    {10, 10, "yellow"}, {37, 38, "yellow"},
      {38, 38, "green"}, {170, 170, "red"},  {95, 170, "green"},  // median 42.5 once 170 is taken as -10
      {2, 178, "red"},  // a red run split around hue 0; as plain numbers its median would be 90
  };
  for (const Case& c : cases) {
    const auto reading =
        vision::read_progress(strip_frame({{0, 6, 40, 5, c.left_hue, c.right_hue}}), kAnchor.x, kAnchor.y);
    ASSERT_TRUE(reading) << c.left_hue;
    EXPECT_EQ((*reading)["color"], c.colour) << c.left_hue << "/" << c.right_hue;
  }
}

TEST(ProgressStrip, BoxFilledTo55PercentOrMore) {
  // A 20 x 5 box: its bottom row, full columns from the left and a part of the next column.
  for (auto [pixels, candidate] : {std::pair{54, false}, std::pair{55, true}}) {
    cv::Mat frame = strip_frame({});
    const cv::Point origin = kAnchor - cv::Point(50, 22) + cv::Point(0, 4);
    cv::Mat box = frame(cv::Rect(origin.x, origin.y, 20, 5));
    int painted = 0;
    for (int c = 0; c < 20; ++c, ++painted) box.at<cv::Vec3b>(4, c) = cv::Vec3b(60, 220, 60);
    for (int c = 0; painted < pixels; ++c)
      for (int r = 3; r >= 0 && painted < pixels; --r, ++painted) box.at<cv::Vec3b>(r, c) = cv::Vec3b(60, 220, 60);
    EXPECT_EQ(vision::read_progress(frame, kAnchor.x, kAnchor.y).has_value(), candidate) << pixels;
  }
}

TEST(ProgressStrip, FrameEdges) {
  // Anchor (50, 25): the strip starts at column 0 and row 3.
  const cv::Mat corner = strip_frame({{0, 0, 30, 4, 60, 60}}, {50, 25});
  const auto reading = vision::read_progress(corner, 50, 25);
  ASSERT_TRUE(reading);
  EXPECT_EQ((*reading)["pixels"], 30);
  EXPECT_EQ((*reading)["row"], 0);
  const cv::Vec3b first = corner.at<cv::Vec3b>(3, 0);
  EXPECT_EQ(cv::Scalar(first[0], first[1], first[2]), bgr_of_hue(60));
  EXPECT_FALSE(vision::read_progress(corner, 49, 25));
  EXPECT_FALSE(vision::read_progress(corner, 50, 24));
  const cv::Mat frame = strip_frame({{0, 0, 30, 4, 60, 60}});
  EXPECT_FALSE(vision::read_progress(frame, frame.cols - 249, kAnchor.y));
  EXPECT_FALSE(vision::read_progress(frame, kAnchor.x, frame.rows + 6));  // strip cut off
}

// Monitor: observations at exactly representable times.
core::Json observation(double fraction) { return {{"fraction", fraction}, {"color", "green"}}; }

core::Json geometry(double error, const char* colour = "green", std::optional<double> bar_width = 62.0) {
  core::Json g = {{"error", error}, {"marker_color", colour}};
  if (bar_width) g["bar_width"] = *bar_width;
  return g;
}

TEST(ProgressMonitor, TrendAndWindow) {
  vision::ProgressMonitor monitor;
  EXPECT_FALSE(monitor.observe(std::nullopt, 0.0, geometry(0.0)));
  EXPECT_TRUE(monitor.samples().empty());

  auto report = monitor.observe(observation(0.5), 0.0, geometry(0.0));
  ASSERT_TRUE(report);
  EXPECT_EQ(report->dump(), core::Json({{"fraction", 0.5},
                                        {"color", "green"},
                                        {"trend", "measuring"},
                                        {"change", 0.0},
                                        {"window_seconds", 0.0},
                                        {"geometry_inside", true},
                                        {"feedback_conflict", false},
                                        {"reacquire_requested", false}})
                                .dump());
  monitor.observe(observation(0.5), 0.25, geometry(0.0));
  report = monitor.observe(observation(0.625), 0.5, geometry(0.0));
  EXPECT_EQ((*report)["trend"], "rising");
  EXPECT_EQ((*report)["window_seconds"], 0.5);  // the sample at 0.25 is too young
  EXPECT_EQ((*report)["change"], 0.125);

  struct Case {
    double old_fraction, new_fraction;
    const char* trend;
  } trends[] = {{0.0, 0.008, "stable"}, {0.008, 0.0, "stable"}, {0.0, 0.0078125 * 2, "rising"}, {0.5, 0.0, "falling"}};
  for (const Case& c : trends) {
    vision::ProgressMonitor m;
    m.observe(observation(c.old_fraction), 0.0, geometry(0.0));
    EXPECT_EQ((*m.observe(observation(c.new_fraction), 0.375, geometry(0.0)))["trend"], c.trend)
        << c.old_fraction << " -> " << c.new_fraction;
  }
}

TEST(ProgressMonitor, SamplesEndByAgePauseAndRise) {
  vision::ProgressMonitor monitor;
  std::optional<core::Json> report;
  for (double t : {0.0, 0.2, 0.4}) report = monitor.observe(observation(0.5), t, geometry(0.0));
  EXPECT_EQ(monitor.samples().size(), 3u);
  EXPECT_EQ((*report)["window_seconds"], 0.4);  // compared with the reading at 0.0
  EXPECT_EQ((*report)["trend"], "stable");

  // A pause of exactly 0.6 s keeps the samples; at an age of exactly 1.2 s a sample stays.
  vision::ProgressMonitor aged;
  for (double t : {0.0, 0.6, 1.2}) aged.observe(observation(0.5), t, geometry(0.0));
  EXPECT_EQ(aged.samples().size(), 3u);
  aged.observe(observation(0.5), 1.25, geometry(0.0));
  EXPECT_EQ(aged.samples().front().first, 0.6);

  vision::ProgressMonitor paused;
  paused.observe(observation(0.5), 0.0, geometry(0.0));
  paused.observe(observation(0.5), 0.6 + 1.0 / 1024, geometry(0.0));
  EXPECT_EQ(paused.samples().size(), 1u);

  vision::ProgressMonitor jumped;
  jumped.observe(observation(0.25), 0.0, geometry(0.0));
  report = jumped.observe(observation(0.625), 0.5, geometry(0.0));  // a rise of 0.375
  EXPECT_EQ((*report)["trend"], "measuring");
  EXPECT_EQ(jumped.samples().size(), 1u);
  jumped.observe(observation(0.125), 1.0, geometry(0.0));  // a fall of 0.5 keeps them
  EXPECT_EQ(jumped.samples().size(), 2u);
}

TEST(ProgressMonitor, GeometryInside) {
  vision::ProgressMonitor monitor;
  EXPECT_TRUE((*monitor.observe(observation(0.5), 0.0, geometry(25.0, "green", std::nullopt)))["geometry_inside"]);
  EXPECT_FALSE((*monitor.observe(observation(0.5), 0.1, geometry(-25.5, "green", std::nullopt)))["geometry_inside"]);
  EXPECT_TRUE((*monitor.observe(observation(0.5), 0.2, geometry(-31.0)))["geometry_inside"]);
}

// Falling by 0.03125 every 0.125 s from 0.9: the trend reads "falling" from 0.375 s on.
std::optional<core::Json> falling_frame(vision::ProgressMonitor& monitor, int k, const core::Json& g) {
  return monitor.observe(observation(0.90625 - 0.03125 * k), 0.125 * k, g);
}

TEST(ProgressMonitor, LastingConflictAsksForReacquisition) {
  vision::ProgressMonitor monitor;
  std::vector<int> fired;
  for (int k = 0; k <= 12; ++k) {
    const auto report = falling_frame(monitor, k, geometry(9.5));
    EXPECT_EQ((*report)["feedback_conflict"], k >= 3) << k;
    if ((*report)["reacquire_requested"].get<bool>()) fired.push_back(k);
  }
  // Conflict from 0.375 s: fires at 1.125 s (exactly 0.75 later), then again 0.75 s after the
  // next conflicting frame (1.25 s), at 2.0 s, beyond this run.
  EXPECT_EQ(fired, std::vector<int>{9});

  // A gap without a reading neither clears nor restarts the timer.
  vision::ProgressMonitor gapped;
  for (int k = 0; k <= 8; ++k) falling_frame(gapped, k, geometry(0.0));
  EXPECT_FALSE(gapped.observe(std::nullopt, 1.1, geometry(0.0)));
  EXPECT_EQ(gapped.conflict_since(), 0.375);
  EXPECT_TRUE((*falling_frame(gapped, 9, geometry(0.0)))["reacquire_requested"]);
  EXPECT_FALSE(gapped.conflict_since());
}

TEST(ProgressMonitor, NoConflictClearsTheTimer) {
  for (const core::Json& g : {geometry(0.0, "yellow"), geometry(10.0), geometry(-10.0)}) {
    vision::ProgressMonitor monitor;
    for (int k = 0; k <= 5; ++k) falling_frame(monitor, k, geometry(0.0));
    ASSERT_TRUE(monitor.conflict_since());
    const auto report = falling_frame(monitor, 6, g);
    EXPECT_FALSE((*report)["feedback_conflict"]) << g.dump();
    EXPECT_FALSE(monitor.conflict_since()) << g.dump();
  }
}

TEST(ProgressMonitor, CopiesAreIndependent) {
  vision::ProgressMonitor monitor;
  for (int k = 0; k <= 4; ++k) falling_frame(monitor, k, geometry(0.0));
  vision::ProgressMonitor copy = monitor;
  falling_frame(copy, 5, geometry(20.0));
  EXPECT_EQ(monitor.samples().size(), 5u);
  EXPECT_EQ(monitor.conflict_since(), 0.375);
  EXPECT_EQ(copy.samples().size(), 6u);
  EXPECT_FALSE(copy.conflict_since());
}

}  // namespace
