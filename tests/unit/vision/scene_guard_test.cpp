// The scene guard on thumbnails of painted frames: what the comparison sees and ignores, and one
// table of observation sequences for the reference, the threshold edge, the hold time, the
// suspension and reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "scene_change_frames.h"
#include "vision/scene_guard.h"

namespace vision {
namespace {

struct Frames {
  cv::Mat spot = scene_frames::fishing_spot();
  cv::Mat noisy = scene_frames::fishing_spot(4.0, 17);
  cv::Mat other = scene_frames::other_place();
  cv::Mat half;  // the spot with its left half from the other place

  Frames() {
    half = spot.clone();
    other.colRange(0, 960).copyTo(half.colRange(0, 960));
  }
  static const Frames& get() {
    static const Frames frames;
    return frames;
  }
};

double score(const cv::Mat& a, const cv::Mat& b) { return difference(thumbnail(a), thumbnail(b)); }

TEST(SceneGuardMask, ComparesTwoSideAreasOfTheUpperPicture) {
  const cv::Mat& mask = MASK();
  ASSERT_EQ(mask.size(), cv::Size(64, 36));
  EXPECT_EQ(cv::countNonZero(mask), 593);
  // Corners of the compared areas and their neighbours outside.
  EXPECT_TRUE(mask.at<uchar>(10, 0));
  EXPECT_FALSE(mask.at<uchar>(9, 0));
  EXPECT_TRUE(mask.at<uchar>(0, 16));
  EXPECT_TRUE(mask.at<uchar>(18, 20));
  EXPECT_FALSE(mask.at<uchar>(18, 21));
  EXPECT_FALSE(mask.at<uchar>(18, 41));
  EXPECT_TRUE(mask.at<uchar>(0, 42));
  EXPECT_TRUE(mask.at<uchar>(3, 47));
  EXPECT_FALSE(mask.at<uchar>(3, 48));
  EXPECT_TRUE(mask.at<uchar>(4, 63));
  EXPECT_FALSE(mask.at<uchar>(19, 0));
}

TEST(SceneGuardThumbnail, IsASmallBlurredGreyGrid) {
  cv::Mat grey_frame(1080, 1920, CV_8UC3, cv::Scalar(100, 100, 100));
  const cv::Mat t = thumbnail(grey_frame);
  EXPECT_EQ(t.type(), CV_32F);
  EXPECT_EQ(t.size(), cv::Size(64, 36));
  EXPECT_EQ(cv::norm(t, cv::Mat(36, 64, CV_32F, cv::Scalar(100)), cv::NORM_INF), 0.0);
  EXPECT_EQ(thumbnail(cv::Mat(540, 960, CV_8UC3, cv::Scalar(7, 7, 7))).size(), cv::Size(64, 36));
}

TEST(SceneGuardDifference, SeesTheSideAreasOnly) {
  const Frames& f = Frames::get();
  cv::Mat brighter = f.spot + cv::Scalar::all(10);
  double highest = 0.0;
  cv::minMaxLoc(f.spot.reshape(1), nullptr, &highest);
  ASSERT_LE(highest, 245.0) << "the shift must not clip";
  cv::Mat bottom = f.spot.clone();
  bottom.rowRange(720, 1080).setTo(cv::Scalar(255, 255, 255));
  cv::Mat band = f.spot.clone();
  band.colRange(720, 1200).setTo(cv::Scalar(0, 0, 250));

  // A uniform shift only differs by the rounding of the 8-bit area resize.
  EXPECT_LT(score(f.spot, brighter), 0.01);
  EXPECT_EQ(score(f.spot, bottom), 0.0);
  EXPECT_EQ(score(f.spot, band), 0.0);
  EXPECT_LT(score(f.spot, f.noisy), 5.0);
  EXPECT_GE(score(f.spot, f.other), 20.0);
  EXPECT_EQ(score(f.spot, f.other), score(f.other, f.spot));
}

// One step of a sequence: observe a frame at a time, suspend, or reset.
struct Step {
  char op;         // 'o' observe, 's' suspend, 'r' reset
  double time;     // of the observation, or the suspension's `now`
  char frame;      // 'S' spot, 'N' noisy spot, 'O' other place, 'H' half of each
  double seconds;  // of a suspension
};
Step see(double time, char frame) { return {'o', time, frame, 0.0}; }
Step suspend(double time, double seconds) { return {'s', time, ' ', seconds}; }
Step reset(double time) { return {'r', time, ' ', 0.0}; }

enum class Threshold { standard, at_half_score, just_above_half_score };

struct Sequence {
  std::string name;
  Threshold threshold;
  std::vector<Step> steps;
  std::vector<double> reported_at;
};

TEST(SceneGuardObserve, SequencesOfObservations) {
  const Frames& f = Frames::get();
  const std::map<char, const cv::Mat*> frames{{'S', &f.spot}, {'N', &f.noisy}, {'O', &f.other}, {'H', &f.half}};
  const double half_score = score(f.spot, f.half);
  ASSERT_GE(score(f.spot, f.other), std::nextafter(half_score, 1e9)) << "the other place must differ more";

  const std::vector<Sequence> sequences{
      {"first observation takes the reference",
       Threshold::standard,
       {see(0, 'O'), see(1, 'O'), see(2, 'O'), see(3, 'O'), see(4, 'O'), see(5, 'O')},
       {}},
      {"noise is no change",
       Threshold::standard,
       {see(0, 'S'), see(1, 'N'), see(2, 'N'), see(3, 'N'), see(4, 'N'), see(5, 'N')},
       {}},
      {"reported at the fourth changed observation, then it is the reference",
       Threshold::standard,
       {see(0, 'S'), see(1, 'O'), see(2, 'O'), see(3, 'O'), see(4, 'O'), see(5, 'O'), see(6, 'O'), see(7, 'O')},
       {4}},
      {"a later lasting change is reported again",
       Threshold::standard,
       {see(0, 'S'), see(1, 'O'), see(2, 'O'), see(3, 'O'), see(4, 'O'), see(5, 'S'), see(6, 'S'), see(7, 'S'),
        see(8, 'S')},
       {4, 8}},
      {"one observation below the threshold restarts the hold",
       Threshold::standard,
       {see(0, 'S'), see(1, 'O'), see(2, 'O'), see(3, 'S'), see(4, 'O'), see(5, 'O'), see(6, 'O'), see(7, 'O')},
       {7}},
      {"a score equal to the threshold is a change",
       Threshold::at_half_score,
       {see(0, 'S'), see(1, 'H'), see(2, 'H'), see(3, 'H'), see(4, 'H')},
       {4}},
      {"a score just below the threshold blends and clears the pending change",
       Threshold::just_above_half_score,
       {see(0, 'S'), see(1, 'O'), see(2, 'H'), see(3, 'O'), see(4, 'O'), see(5, 'O'), see(6, 'O')},
       {6}},
      {"reset: the next observation is the new reference",
       Threshold::standard,
       {see(0, 'S'), see(1, 'O'), see(2, 'O'), reset(2.5), see(3, 'O'), see(4, 'O'), see(5, 'O'), see(6, 'O')},
       {}},
      {"nothing during a suspension; its last frame is the reference",
       Threshold::standard,
       {see(0, 'S'), suspend(0.5, 6.0), see(1, 'O'), see(3, 'O'), see(6, 'O'), see(6.5, 'O'), see(7, 'O'), see(8, 'O'),
        see(9.5, 'O'), see(10, 'O')},
       {}},
      {"a suspension clears the pending change",
       Threshold::standard,
       {see(0, 'S'), see(1, 'O'), see(2, 'O'), suspend(2.5, 1.0), see(3, 'O'), see(4, 'S'), see(5, 'S'), see(6, 'S'),
        see(7, 'S')},
       {7}},
      {"a suspension with an earlier end keeps the later one",
       Threshold::standard,
       {see(0, 'S'), see(1, 'O'), suspend(1.5, 10.0), suspend(2, 1.0), see(4, 'O'), see(8, 'O'), see(11, 'O'),
        see(12, 'S'), see(13, 'S'), see(14, 'S'), see(15, 'S')},
       {15}},
  };
  for (const Sequence& sequence : sequences) {
    SCOPED_TRACE(sequence.name);
    const double threshold = sequence.threshold == Threshold::standard        ? 20.0
                             : sequence.threshold == Threshold::at_half_score ? half_score
                                                                              : std::nextafter(half_score, 1e9);
    SceneGuard guard(threshold);
    std::vector<double> reported_at;
    for (const Step& step : sequence.steps) {
      const double now = 1000.0 + step.time;
      if (step.op == 'r') {
        guard.reset();
      } else if (step.op == 's') {
        guard.suspend(now, step.seconds);
      } else if (const std::optional<double> reported = guard.observe(*frames.at(step.frame), now)) {
        EXPECT_GE(*reported, threshold);
        reported_at.push_back(step.time);
      }
    }
    EXPECT_EQ(reported_at, sequence.reported_at);
  }
}

// From the spot to the other place in equal steps, one a second: the reference follows by 10 %
// of each step's difference, so a slow enough change never reaches the threshold while a faster
// one still does.
TEST(SceneGuardObserve, TheReferenceAbsorbsSlowChangesOnly) {
  const Frames& f = Frames::get();
  struct Ramp {
    double part_per_second;
    bool reported;
  };
  for (const Ramp ramp : {Ramp{0.03, false}, Ramp{0.1, true}}) {
    SCOPED_TRACE(ramp.part_per_second);
    SceneGuard guard;
    guard.observe(f.spot, 1000.0);
    bool reported = false;
    for (int step = 1; step <= 40 && !reported; ++step) {
      const double part = std::min(1.0, ramp.part_per_second * step);
      cv::Mat frame;
      cv::addWeighted(f.spot, 1.0 - part, f.other, part, 0.0, frame);
      reported = guard.observe(frame, 1000.0 + step).has_value();
    }
    EXPECT_EQ(reported, ramp.reported);
  }
}

}  // namespace
}  // namespace vision
