// The lock state passes: the pass rule and the pass order on given scores, then the three passes on
// painted labels.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "line_test_support.h"
#include "vision/line/lock_label.h"

namespace vision {
namespace {

constexpr int kGrey = 0, kEdges = 1, kPrefix = 2;

TEST(LineLockPasses, PassRuleAtItsEdges) {
  struct Case {
    int pass;
    double locked, unlocked;
    const char* status;  // nullptr: rejected
  };
  const std::vector<Case> cases{
      {kGrey, 0.80, 0.77, nullptr},   // margin 0.030000000000000027
      {kGrey, 0.78, 0.74, "locked"},  // threshold met, margin 0.040000000000000036
      {kGrey, std::nextafter(0.78, 0.0), 0.5, nullptr},
      {kGrey, 0.9, 0.9, nullptr},  // equal scores choose "locked" and fail the margin
      {kGrey, 0.3, 0.95, "unlocked"},
      {kEdges, 0.86, 0.78, nullptr},    // margin 0.07999999999999996
      {kEdges, 0.78, 0.70, "locked"},   // margin 0.08000000000000007
      {kPrefix, 0.72, 0.57, "locked"},  // margin 0.15000000000000002
      {kPrefix, 0.95, 0.80, nullptr},   // margin 0.1499999999999999
      {kPrefix, -1.0, 0.9, "unlocked"},
      {kPrefix, -1.0, -1.0, nullptr},
  };
  for (const Case& c : cases) {
    const auto choice = judge_lock_pass({c.locked, c.unlocked}, kLockPasses[c.pass]);
    ASSERT_EQ(choice.has_value(), c.status != nullptr) << c.pass << " " << c.locked << " " << c.unlocked;
    if (!choice) continue;
    EXPECT_EQ(choice->status, c.status);
    EXPECT_EQ(choice->score, std::max(c.locked, c.unlocked));
  }
}

// Runs decide_lock on fixed scores per pass and records which passes were asked.
struct ScriptedPasses {
  explicit ScriptedPasses(std::vector<LockScores> given) : scores(std::move(given)) {}
  std::vector<LockScores> scores;
  std::vector<int> asked;
  LockDecision run() {
    return decide_lock([this](int pass) {
      asked.push_back(pass);
      return scores.at(static_cast<std::size_t>(pass));
    });
  }
};

TEST(LineLockPasses, LaterPassesRunOnlyAfterARejection) {
  ScriptedPasses grey_wins({{0.95, 0.5}, {0.0, 0.0}, {0.0, 0.0}});
  LockDecision d = grey_wins.run();
  EXPECT_EQ(grey_wins.asked, (std::vector<int>{0}));
  EXPECT_STREQ(d.method, "original_label");
  EXPECT_EQ(d.choice->score, 0.95);

  // 0.80 against 0.77 misses the grey margin; the edges decide.
  ScriptedPasses edges_decide({{0.80, 0.77}, {0.5, 0.9}, {0.0, 0.0}});
  d = edges_decide.run();
  EXPECT_EQ(edges_decide.asked, (std::vector<int>{0, 1}));
  EXPECT_STREQ(d.method, "letter_edges");
  EXPECT_EQ(d.choice->status, "unlocked");
  ASSERT_EQ(d.scores.size(), 2u);
  EXPECT_EQ(d.scores[0].locked, 0.80);

  // Equal scores never decide; the prefix score is the observation's score.
  ScriptedPasses prefix_decides({{0.9, 0.9}, {0.85, 0.80}, {0.87, 0.72}});
  d = prefix_decides.run();
  EXPECT_EQ(prefix_decides.asked, (std::vector<int>{0, 1, 2}));
  EXPECT_STREQ(d.method, "letter_edges");
  EXPECT_EQ(d.choice->status, "locked");
  EXPECT_EQ(d.choice->score, 0.87);

  ScriptedPasses none({{0.5, 0.4}, {0.6, 0.6}, {-1.0, -1.0}});
  d = none.run();
  EXPECT_FALSE(d.choice);
  EXPECT_EQ(d.method, nullptr);
  EXPECT_EQ(d.scores.size(), 3u);
}

// The label crop of a painted frame, optionally shaded by horizontal bands of `amplitude` grey.
cv::Mat label_crop(bool locked, double amplitude = 0.0) {
  scene::LineReadout readout;
  readout.locked = locked;
  const cv::Mat frame = line_test::painted_frame(readout);
  cv::Mat grey;
  cv::cvtColor(
      frame(cv::Rect(line_test::kAnchor.x + kLabelLeft, line_test::kAnchor.y + kLabelTop, kLabelColumns, kLabelRows)),
      grey, cv::COLOR_BGR2GRAY);
  for (int r = 0; r < grey.rows; ++r)
    for (int c = 0; c < grey.cols; ++c)
      grey.at<uchar>(r, c) =
          cv::saturate_cast<uchar>(grey.at<uchar>(r, c) + amplitude * std::sin(2 * CV_PI * c / 40.0));
  return grey;
}

TEST(LineLockPasses, PaintedLabelsAreToldApart) {
  const LockLabelMatcher& matcher = line_test::assets_reader().lock_matcher();
  for (const bool locked : {true, false}) {
    const LockDecision plain = matcher.decide(label_crop(locked));
    ASSERT_TRUE(plain.choice);
    EXPECT_STREQ(plain.method, "original_label");
    EXPECT_EQ(plain.choice->status, locked ? "locked" : "unlocked");
    EXPECT_GT(plain.choice->score, 0.95);

    // Bright and dark bands across the label spoil the grey match but hardly its letter edges.
    const LockDecision banded = matcher.decide(label_crop(locked, 120.0));
    ASSERT_TRUE(banded.choice);
    EXPECT_STREQ(banded.method, "letter_edges");
    EXPECT_EQ(banded.scores.size(), 2u);
    EXPECT_EQ(banded.choice->status, locked ? "locked" : "unlocked");
  }
}

// Two templates with one wide body that differ in their first 18 columns only.
cv::Mat bar_template(bool locked) {
  cv::Mat t(25, 200, CV_8UC1, cv::Scalar(30));
  cv::RNG rng(11);
  for (int x = 18; x < 200;) {
    const int width = rng.uniform(2, 6);
    const int gap = rng.uniform(2, 7);
    cv::rectangle(t, cv::Rect(x, rng.uniform(2, 8), width, rng.uniform(10, 17)), cv::Scalar(220), cv::FILLED);
    x += width + gap;
  }
  if (locked) {
    cv::rectangle(t, cv::Rect(3, 4, 3, 17), cv::Scalar(220), cv::FILLED);
    cv::rectangle(t, cv::Rect(11, 4, 3, 17), cv::Scalar(220), cv::FILLED);
  } else {
    cv::rectangle(t, cv::Rect(6, 10, 6, 11), cv::Scalar(220), cv::FILLED);
  }
  return t;
}

TEST(LineLockPasses, PrefixPassComparesTheLeftColumnsWhereTheWholeLabelFitsBest) {
  const LockLabelMatcher matcher(bar_template(true), bar_template(false));
  for (const bool locked : {true, false}) {
    // The template at (20, 3) of the label crop, its body drowned in noise, its prefix intact.
    cv::Mat label(31, 280, CV_8UC1, cv::Scalar(30));
    bar_template(locked).copyTo(label(cv::Rect(20, 3, 200, 25)));
    cv::Mat noise(31, 240, CV_16SC1), wide;
    cv::RNG(5).fill(noise, cv::RNG::NORMAL, 0, 120);
    label(cv::Rect(40, 0, 240, 31)).convertTo(wide, CV_16S);
    wide += noise;
    wide.convertTo(label(cv::Rect(40, 0, 240, 31)), CV_8U);

    const LockDecision d = matcher.decide(label);
    ASSERT_TRUE(d.choice);
    ASSERT_EQ(d.scores.size(), 3u);
    EXPECT_STREQ(d.method, "letter_edges");
    EXPECT_EQ(d.choice->status, locked ? "locked" : "unlocked");
    EXPECT_GT(d.choice->score, 0.99);  // the prefix patch lies exactly on the template's prefix
    // The other template fits the whole label below 0.65: its prefix score is -1.0.
    EXPECT_EQ(locked ? d.scores[2].unlocked : d.scores[2].locked, kPrefixRejected);
  }
}

}  // namespace
}  // namespace vision
