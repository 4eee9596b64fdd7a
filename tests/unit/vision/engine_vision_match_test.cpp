// Anchor template matching: candidate lists of the local and whole-frame scopes on painted frames,
// the two-stage search's window and its shared-spectrum scores, and the HUD word floor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "direct_local_match.h"
#include "direct_whole_frame_match.h"
#include "engine_vision_test_support.h"
#include "vision/engine/anchor_match.h"

namespace vision {
namespace {

using engine_vision_test::anchor_of;
using engine_vision_test::Harness;
using engine_vision_test::Look;

TEST(EngineVisionMatch, RefinementWindowFollowsTheDoubledCoarsePosition) {
  struct Case {
    cv::Point coarse;
    cv::Size crop;
    cv::Rect window;
  };
  const cv::Size templ(132, 30);
  const std::vector<Case> cases{
      {{0, 0}, {1920, 1080}, {0, 0, 139, 37}},            // clamped at the top-left corner
      {{2, 3}, {1920, 1080}, {0, 0, 143, 43}},            // 2 lx - 6 < 0 still clamps
      {{100, 50}, {1920, 1080}, {194, 94, 145, 43}},      // 6 before, 7 after: 14 x 14 placements
      {{894, 525}, {1920, 1080}, {1782, 1044, 138, 36}},  // cut at the right and bottom edges
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.coarse);
    EXPECT_EQ(refinement_window(c.coarse, templ, c.crop), c.window);
  }
}

TEST(EngineVisionMatch, HudWordCandidatesNeedPoint55AndReportTheRingPhase) {
  const std::vector<HudHit> hits{
      {"hook", 0.549, 3, 4}, {"hook", 0.55, 10, 20}, {"cast_power_day", 0.9, 1, 2}, {"reel", 0.4, 0, 0}};
  const auto found = hud_text_candidates(hits, 100, 200);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].phase, "hook");
  EXPECT_EQ(found[0].score, 0.55);
  EXPECT_EQ(found[0].x, 110);
  EXPECT_EQ(found[0].y, 220);
  EXPECT_EQ(found[1].phase, "cast_power");
  EXPECT_EQ(found[1].template_name, "cast_power_day");
  EXPECT_EQ(found[1].info, core::Json::object());
}

// The normalised correlation coefficient of one window, in double precision.
double exact_score(const cv::Mat& window, const cv::Mat& templ) {
  cv::Mat w, t;
  window.convertTo(w, CV_64F);
  templ.convertTo(t, CV_64F);
  w -= cv::mean(w);
  t -= cv::mean(t);
  return w.dot(t) / std::sqrt(w.dot(w) * t.dot(t));
}

// Standard deviation of the grey values of every placement of a window of `size`.
cv::Mat window_deviation(const cv::Mat& image, cv::Size size) {
  cv::Mat f, mean, square_mean;
  image.convertTo(f, CV_64F);
  cv::boxFilter(f, mean, CV_64F, size, cv::Point(0, 0), true, cv::BORDER_CONSTANT);
  cv::boxFilter(f.mul(f), square_mean, CV_64F, size, cv::Point(0, 0), true, cv::BORDER_CONSTANT);
  cv::Mat variance = cv::max(square_mean - mean.mul(mean), 0.0), deviation;
  cv::sqrt(variance, deviation);
  return deviation(cv::Rect(0, 0, image.cols - size.width + 1, image.rows - size.height + 1));
}

TEST(EngineVisionMatch, SharedSpectrumScoresEqualMatchTemplate) {
  Harness h;
  const cv::Mat frame = engine_vision_test::hook_frame(anchor_of("hook", {37, -21}));
  cv::Mat grey, small;
  cv::cvtColor(frame, grey, cv::COLOR_BGR2GRAY);
  cv::resize(grey, small, cv::Size(), 0.5, 0.5, cv::INTER_AREA);
  std::vector<PreparedTemplate> prepared;
  std::vector<cv::Mat> halves;
  for (const auto& [name, picture] : h.vision->templates) {
    cv::Mat half;
    cv::resize(picture, half, cv::Size(), 0.5, 0.5, cv::INTER_AREA);
    halves.push_back(half);
    prepared.emplace_back(half);
  }
  std::vector<const PreparedTemplate*> pointers;
  for (const auto& p : prepared) pointers.push_back(&p);
  pointers.push_back(nullptr);  // a missing template gives an empty map
  const auto maps = shared_score_maps(small, pointers);
  ASSERT_EQ(maps.size(), pointers.size());
  EXPECT_TRUE(maps.back().empty());
  for (std::size_t i = 0; i < halves.size(); ++i) {
    SCOPED_TRACE(h.vision->templates[i].first);
    cv::Mat expected;
    cv::matchTemplate(small, halves[i], expected, cv::TM_CCOEFF_NORMED);
    ASSERT_EQ(maps[i].size(), expected.size());
    cv::Mat difference = cv::abs(maps[i] - expected);
    double worst = 0.0;
    cv::Point at;
    cv::minMaxLoc(difference, nullptr, &worst, nullptr, &at);
    // The largest differences lie in nearly flat windows (grey deviation about 1.5), where
    // matchTemplate's own float error reaches 1e-4; there the shared maps are the nearer ones to
    // the score worked out in double precision.
    EXPECT_LE(worst, 2e-4);
    const double exact = exact_score(small(cv::Rect(at, halves[i].size())), halves[i]);
    EXPECT_LE(std::abs(maps[i].at<float>(at) - exact), std::abs(expected.at<float>(at) - exact) + 1e-6);
    // Everywhere the window has some texture they agree within 1e-4.
    cv::Mat textured = window_deviation(small, halves[i].size()) >= 3.0;
    cv::Mat outside;
    difference.copyTo(outside, textured);
    EXPECT_LE(cv::norm(outside, cv::NORM_INF), 1e-4);
  }
}

TEST(EngineVisionMatch, WholeFrameGivesEveryTemplateInTableOrderThenWordHits) {
  Harness h;
  const cv::Point at = anchor_of("hook", {37, -21});
  const cv::Mat frame = engine_vision_test::hook_frame(at);
  const auto found = h.vision->match(frame, {0, 0, 1920, 1080}, Vision::template_names(), true);
  ASSERT_GE(found.size(), 5u);
  const std::vector<std::string> phases{"hook", "reel", "cast", "cast_power", "cast_power"};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(found[i].template_name, Vision::template_names()[i]);
    EXPECT_EQ(found[i].phase, phases[i]);
    EXPECT_TRUE(found[i].info.empty());
  }
  EXPECT_EQ(cv::Point(found[0].x, found[0].y), at);
  EXPECT_GT(found[0].score, 0.9);
  EXPECT_LT(found[1].score, 0.68);  // the other templates have no match on this frame
  for (std::size_t i = 5; i < found.size(); ++i) EXPECT_GE(found[i].score, 0.55);
  // The hook word is found by its text too, at the same place.
  bool text_hit = false;
  for (std::size_t i = 5; i < found.size(); ++i)
    text_hit |= found[i].phase == "hook" && std::abs(found[i].x - at.x) <= 1 && std::abs(found[i].y - at.y) <= 1;
  EXPECT_TRUE(text_hit);
}

// The same templates and words in the same order at the same places, scores within float rounding.
void expect_same_candidates(const std::vector<Detection>& ours, const std::vector<Detection>& direct) {
  ASSERT_EQ(ours.size(), direct.size());
  for (std::size_t i = 0; i < ours.size(); ++i) {
    EXPECT_EQ(ours[i].template_name, direct[i].template_name) << i;
    EXPECT_EQ(ours[i].phase, direct[i].phase) << i;
    EXPECT_EQ(cv::Point(ours[i].x, ours[i].y), cv::Point(direct[i].x, direct[i].y)) << i;
    EXPECT_NEAR(ours[i].score, direct[i].score, 1e-4) << i;
  }
}

// The frequency-domain whole-frame search gives the direct form's candidates: the same templates
// and words at the same places, scores within float rounding, on noisy painted frames that went
// through the client sizes a game window may have and back to the reference frame.
TEST(EngineVisionMatch, WholeFrameSearchEqualsTheDirectFormAtClientSizes) {
  Harness h;
  const cv::Size clients[] = {{1920, 1080}, {1280, 720}, {2560, 1440}, {1366, 768}};
  int round = 0;
  for (const cv::Size client : clients) {
    for (const bool reel : {false, true}) {
      const cv::Point at = anchor_of(reel ? "reel" : "hook", {29 * round - 40, 13 - 7 * round});
      const Look look{4.0 + round, 20 + 5 * round, static_cast<std::uint64_t>(40 + round), client};
      const cv::Mat frame = reel ? engine_vision_test::reel_frame(at, look) : engine_vision_test::hook_frame(at, look);
      SCOPED_TRACE(testing::Message() << client << (reel ? " reel" : " hook"));
      const auto ours = h.vision->match(frame, {0, 0, 1920, 1080}, Vision::template_names(), true);
      const auto direct = vision_direct::direct_whole_frame_match(frame, *h.vision);
      expect_same_candidates(ours, direct);
      ++round;
    }
  }
}

// The local search (a box near an anchor, or a tracking box) gives the direct form's candidates:
// cv::matchTemplate over the whole crop for every template, then the words. Boxes of the sizes
// the frame search uses, around the HUD word and away from it, on noisy painted frames through
// the client sizes.
TEST(EngineVisionMatch, LocalSearchEqualsTheDirectFormAtClientSizes) {
  Harness h;
  const auto all = Vision::template_names();
  const std::vector<std::string> reel_only{"reel"};
  struct Box {
    cv::Rect near;  // relative to the word's anchor, or
    cv::Rect away;  // in the frame
    const std::vector<std::string>* names;
  };
  const std::vector<Box> boxes{
      {{-220, -160, 640, 310}, {}, &all},        // near a hook or reel anchor
      {{-220, -520, 640, 680}, {}, &all},        // near a cast anchor
      {{-220, -260, 640, 380}, {}, &reel_only},  // reel context at the frame's bottom
      {{-8, -6, 148, 42}, {}, nullptr},          // tracking the word's own template
      {{-18, -16, 168, 62}, {}, nullptr},        // tracking a reel anchor
      {{}, {100, 60, 640, 310}, &all},           // the same sizes over water and distractors
      {{}, {1250, 20, 640, 680}, &all},         {{}, {30, 700, 640, 380}, &reel_only},
  };
  int round = 0;
  for (const cv::Size client : {cv::Size(1920, 1080), cv::Size(1280, 720), cv::Size(2560, 1440), cv::Size(1366, 768)}) {
    for (const bool reel : {false, true}) {
      const char* word = reel ? "reel" : "hook";
      const cv::Point at = anchor_of(word, {17 * round - 30, 9 - 5 * round});
      const Look look{4.0 + round, 20 + 5 * round, static_cast<std::uint64_t>(70 + round), client};
      const cv::Mat frame = reel ? engine_vision_test::reel_frame(at, look) : engine_vision_test::hook_frame(at, look);
      for (const Box& b : boxes) {
        const cv::Rect r = b.near.empty() ? b.away : (b.near + at) & cv::Rect(0, 0, frame.cols, frame.rows);
        const SearchBox box{r.x, r.y, r.x + r.width, r.y + r.height};
        const std::vector<std::string> names = b.names ? *b.names : std::vector<std::string>{word};
        SCOPED_TRACE(testing::Message() << client << " " << word << " box " << r);
        const auto ours = h.vision->match(frame, box, names);
        const auto direct = vision_direct::direct_local_match(frame, box, names, *h.vision);
        ASSERT_GE(ours.size(), names.size());
        expect_same_candidates(ours, direct);
      }
      ++round;
    }
  }
}

// Without noise most windows are flat (score 0) and the maps have broad plateaus: a uniform frame
// and words on plain water still give the direct form's candidates.
TEST(EngineVisionMatch, LocalSearchOfFlatFramesEqualsTheDirectForm) {
  Harness h;
  const cv::Point at = anchor_of("hook");
  const cv::Mat uniform(1080, 1920, CV_8UC3, cv::Scalar(70, 60, 50));
  const cv::Mat plain = engine_vision_test::hook_frame(at, Look{0.0, 0, 5});
  for (const cv::Mat* frame : {&uniform, &plain}) {
    for (const SearchBox box : {SearchBox{at.x - 220, at.y - 160, at.x + 420, at.y + 150},
                                SearchBox{at.x - 220, at.y - 520, at.x + 420, at.y + 160}}) {
      SCOPED_TRACE(testing::Message() << (frame == &uniform ? "uniform " : "plain ") << box.y1);
      const auto ours = h.vision->match(*frame, box, Vision::template_names());
      expect_same_candidates(ours, vision_direct::direct_local_match(*frame, box, Vision::template_names(), *h.vision));
    }
  }
}

// The exact step picks the best of the candidates' windows, the first in scan order among
// equal scores, and scores the whole image when it has no candidates.
TEST(EngineVisionMatch, BestAmongCandidatesEqualsTheWholeImageMaximum) {
  Harness h;
  const cv::Point at = anchor_of("hook", {11, -7});
  cv::Mat grey;
  cv::cvtColor(engine_vision_test::hook_frame(at)(cv::Rect(at.x - 100, at.y - 80, 400, 200)), grey, cv::COLOR_BGR2GRAY);
  const cv::Mat& templ = h.vision->template_of("hook");
  cv::Mat scores;
  cv::matchTemplate(grey, templ, scores, cv::TM_CCOEFF_NORMED);
  double highest = 0.0;
  cv::Point best;
  cv::minMaxLoc(scores, nullptr, &highest, nullptr, &best);
  ASSERT_EQ(best, cv::Point(100, 80));
  struct Case {
    std::vector<cv::Point> candidates;
    cv::Point expected;
  };
  const std::vector<Case> cases{
      {{}, best},                                 // none: the whole image
      {{{5, 5}, best + cv::Point(2, 1)}, best},   // a far candidate and one whose window holds the best
      {{{0, 0}, {270, 120}}, cv::Point(-1, -1)},  // windows without the best: their own maximum
      {{best - cv::Point(2, 2), best}, best},     // overlapping windows
  };
  for (const auto& c : cases) {
    const ScoredPlacement found = best_among(grey, templ, c.candidates);
    if (c.expected.x >= 0) {
      EXPECT_EQ(found.at, c.expected);
      EXPECT_NEAR(found.score, highest, 1e-5);
    } else {
      EXPECT_LT(found.score, highest);
    }
  }
  // Equal scores: a flat image scores 0 everywhere, and the first window's first placement wins.
  const cv::Mat flat(60, 200, CV_8UC1, cv::Scalar(90));
  EXPECT_EQ(best_among(flat, templ, {{40, 20}, {10, 25}}).at, cv::Point(38, 18));
  EXPECT_EQ(best_among(flat, templ, {}).at, cv::Point(0, 0));
}

TEST(EngineVisionMatch, CoarseSearchMatchesTheFullSizeSearch) {
  Harness h;
  for (const cv::Point offset : {cv::Point(0, 0), cv::Point(37, -21), cv::Point(-301, 55)}) {
    const cv::Point at = anchor_of("reel", offset);
    const cv::Mat frame = engine_vision_test::reel_frame(at, Look{5.0, 30, 11});
    const auto coarse = h.vision->match(frame, {0, 0, 1920, 1080}, {"reel"}, true);
    const auto full = h.vision->match(frame, {0, 0, 1920, 1080}, {"reel"}, false);
    ASSERT_FALSE(coarse.empty());
    ASSERT_FALSE(full.empty());
    EXPECT_EQ(cv::Point(coarse[0].x, coarse[0].y), at);
    EXPECT_EQ(cv::Point(full[0].x, full[0].y), at);
    EXPECT_NEAR(coarse[0].score, full[0].score, 1e-4);
  }
}

TEST(EngineVisionMatch, LocalBoxesGiveTopLeftCornersAndSkipTemplatesThatDoNotFit) {
  Harness h;
  const cv::Point at(300, 200);
  const cv::Mat frame = engine_vision_test::compose([&](cv::Mat& f) { scene::draw_word(f, {"cast_power_day", at}); });
  // The word starts at the box's top-left pixel.
  const auto found = h.vision->match(frame, {300, 200, 300 + 150, 200 + 40}, Vision::template_names());
  ASSERT_GE(found.size(), 5u);
  EXPECT_EQ(found[4].template_name, "cast_power_day");
  EXPECT_EQ(found[4].phase, "cast_power");
  EXPECT_EQ(cv::Point(found[4].x, found[4].y), at);
  // Template candidates come whatever their score, negative ones too.
  EXPECT_LT(std::min({found[0].score, found[1].score, found[2].score}), 0.5);

  // A box narrower than the templates (and their words) gives nothing; one clipped to nothing too.
  EXPECT_TRUE(h.vision->match(frame, {300, 200, 420, 260}, Vision::template_names()).empty());
  EXPECT_TRUE(h.vision->match(frame, {1920, 0, 2000, 100}, {"hook"}).empty());
  EXPECT_THROW(h.vision->match(frame, {0, 0, 400, 400}, {"line"}), std::out_of_range);
}

}  // namespace
}  // namespace vision
