// HUD word search: the hit lists of both modes, their edges, and painted frames.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "scene/scene.h"
#include "support/direct_hud_search.h"
#include "vision/assets.h"
#include "vision/hud_search.h"

namespace vision {
namespace {

const std::vector<std::string> kAllWords{"hook", "reel", "cast", "cast_power", "cast_power_day"};

HudTextSearch::TemplateMap asset_templates() {
  HudTextSearch::TemplateMap map;
  for (const auto& w : kAllWords) map.emplace_back(w, read_grey_asset(asset_path(w + ".png")));
  return map;
}

const HudTextSearch& asset_search() {
  static const HudTextSearch search(asset_templates());
  return search;
}

cv::Mat grey(const cv::Mat& bgr) {
  cv::Mat g;
  cv::cvtColor(bgr, g, cv::COLOR_BGR2GRAY);
  return g;
}

cv::Mat random_grey(cv::Size size, std::uint64_t seed) {
  cv::Mat g(size, CV_8UC1);
  cv::RNG(seed).fill(g, cv::RNG::UNIFORM, 0, 256);
  return g;
}

std::vector<HudHit> hits_of(const std::vector<HudHit>& hits, const std::string& name) {
  std::vector<HudHit> out;
  for (const auto& h : hits)
    if (h.name == name) out.push_back(h);
  return out;
}

TEST(TextEdges, IsTheSignedSobelOfTheImageAlone) {
  cv::Mat frame = random_grey({64, 40}, 1);
  const cv::Rect crop(10, 8, 30, 20);
  const cv::Mat expected = text_edges(frame(crop).clone());
  // Pixels around the crop differ from what reflection inside the crop would give.
  frame(cv::Rect(0, 0, 64, 8)).setTo(255);
  frame(cv::Rect(0, 0, 10, 40)).setTo(0);
  frame(cv::Rect(40, 0, 24, 40)).setTo(255);
  EXPECT_EQ(cv::norm(text_edges(frame(crop)), expected, cv::NORM_INF), 0.0);

  cv::Mat reference;
  cv::Mat as_float;
  frame.convertTo(as_float, CV_32F);
  cv::Sobel(as_float, reference, CV_32F, 1, 0, 3);
  EXPECT_EQ(cv::norm(text_edges(frame), reference, cv::NORM_INF), 0.0);
  EXPECT_EQ(cv::norm(text_edges(as_float), reference, cv::NORM_INF), 0.0);
  EXPECT_LT(cv::countNonZero(reference < 0), reference.total());  // signed, both directions
  EXPECT_GT(cv::countNonZero(reference < 0), 0);
}

TEST(TextEdges, HalfSizeEqualsResizingTheEdgesToTheBit) {
  const cv::Size sizes[] = {{1920, 1080}, {64, 40}, {2, 2}, {65, 41}, {3, 7}};
  for (const auto size : sizes) {
    const cv::Mat g = random_grey(size, size.area());
    cv::Mat expected;
    cv::resize(text_edges(g), expected, cv::Size(), 0.5, 0.5, cv::INTER_AREA);
    EXPECT_EQ(cv::norm(half_text_edges(g), expected, cv::NORM_INF), 0.0) << size;
  }
  // A view into a larger image is an image of its own here too.
  cv::Mat frame = random_grey({100, 60}, 9);
  const cv::Rect crop(20, 10, 40, 30);
  cv::Mat expected;
  cv::resize(text_edges(frame(crop).clone()), expected, cv::Size(), 0.5, 0.5, cv::INTER_AREA);
  EXPECT_EQ(cv::norm(half_text_edges(frame(crop)), expected, cv::NORM_INF), 0.0);
}

TEST(HudTextSearch, KeepsEdgeAndHalfSizeEdgeTemplatesInOrder) {
  const HudTextSearch::TemplateMap map = asset_templates();
  const HudTextSearch search(map);
  const auto templates = search.templates();
  const auto small = search.small();
  ASSERT_EQ(templates.size(), map.size());
  for (std::size_t i = 0; i < map.size(); ++i) {
    EXPECT_EQ(templates[i].first, map[i].first);
    EXPECT_EQ(small[i].first, map[i].first);
    EXPECT_EQ(templates[i].second.type(), CV_32FC1);
    EXPECT_EQ(cv::norm(templates[i].second, text_edges(map[i].second), cv::NORM_INF), 0.0);
    cv::Mat half;
    cv::resize(templates[i].second, half, cv::Size(), 0.5, 0.5, cv::INTER_AREA);
    EXPECT_EQ(cv::norm(small[i].second, half, cv::NORM_INF), 0.0);
  }
}

TEST(HudTextSearch, FullScaleGivesOneHitPerFittingNameWhateverItsScore) {
  const cv::Mat noise = random_grey({400, 200}, 4);
  std::vector<std::string> names = kAllWords;
  names.push_back("hook");  // a name listed twice is searched twice
  const auto hits = asset_search().match(noise, names);
  ASSERT_EQ(hits.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(hits[i].name, names[i]);
    EXPECT_LT(hits[i].score, 0.38);  // no threshold without the coarse pass
  }
  EXPECT_EQ(hits[0].score, hits.back().score);

  // Each hit is the first maximum of the library's own score map.
  const auto templates = asset_search().templates();
  cv::Mat scores;
  cv::matchTemplate(text_edges(noise), templates[2].second, scores, cv::TM_CCOEFF_NORMED);
  double best;
  cv::Point at;
  cv::minMaxLoc(scores, nullptr, &best, nullptr, &at);
  EXPECT_NEAR(hits[2].score, best, 1e-4);
  EXPECT_EQ(cv::Point(hits[2].x, hits[2].y), at);
}

// Painted frames with the hook, reel and power words, distractors and noise, at a client size
// scaled back to the reference frame, searched at full scale in the boxes the engine searches
// (around the last HUD position, and the small tracking boxes) on and off the words, with the
// library's threads at several counts: the hits are those of the direct form.
TEST(HudTextSearch, FullScaleSearchEqualsTheDirectFormInLocalBoxes) {
  struct Box {
    const char* word;  // the anchor the box is placed by
    cv::Rect around;   // relative to it
    std::vector<std::string> names;
  };
  const std::vector<Box> boxes{
      {"hook", {-220, -160, 640, 310}, kAllWords},     {"cast_power", {-220, -287, 640, 680}, kAllWords},
      {"reel", {-220, -260, 640, 380}, {"reel"}},      {"hook", {-8, -6, 148, 42}, {"hook"}},
      {"reel", {-18, -16, 168, 62}, {"reel"}},         {"hook", {-700, -820, 640, 310}, kAllWords},
      {"cast_power", {-600, -500, 148, 42}, {"cast"}}, {"reel", {-220, -260, 640, 380}, {"hook", "reel", "hook"}},
  };
  const cv::Size clients[] = {{1920, 1080}, {1280, 720}, {2560, 1440}, {1366, 768}};
  const int threads[] = {2, 1, 4, 8};
  const int kept_threads = cv::getNumThreads();
  for (int round = 0; round < 4; ++round) {
    scene::Scene s;
    const cv::Point offset(17 * round - 25, 9 - 5 * round);
    for (const char* word : {"hook", "reel", "cast_power"})
      s.words.push_back({word, scene::default_word_anchor(word) + offset});
    s.distractors = 20 + 5 * round;
    s.noise_sigma = 4.0 + round;
    s.seed = 40 + round;
    s.window = clients[round];
    cv::Mat frame = scene::paint(s);
    if (frame.size() != cv::Size(1920, 1080)) cv::resize(frame, frame, cv::Size(1920, 1080), 0, 0, cv::INTER_LINEAR);
    const cv::Mat gray = grey(frame);
    cv::setNumThreads(threads[round]);
    for (const Box& box : boxes) {
      const cv::Rect rect = (box.around + scene::default_word_anchor(box.word) + offset) & cv::Rect(0, 0, 1920, 1080);
      SCOPED_TRACE(testing::Message() << clients[round] << " " << rect);
      const auto ours = asset_search().match(gray(rect), box.names);
      const auto direct = test_support::direct_hud_search(asset_search(), gray(rect), box.names);
      ASSERT_EQ(ours.size(), direct.size());
      for (std::size_t i = 0; i < ours.size(); ++i) {
        EXPECT_EQ(ours[i].name, direct[i].name) << i;
        EXPECT_EQ(cv::Point(ours[i].x, ours[i].y), cv::Point(direct[i].x, direct[i].y)) << i;
        EXPECT_NEAR(ours[i].score, direct[i].score, 1e-4) << i;
      }
    }
  }
  cv::setNumThreads(kept_threads);
}

// Templates of other heights than the words' (the placements of the short ones reach lower than
// the tall ones') in boxes split among threads: still the direct form's hits.
TEST(HudTextSearch, FullScaleSearchWithTemplatesOfSeveralHeightsEqualsTheDirectForm) {
  scene::Scene s;
  s.words.push_back({"reel", scene::default_word_anchor("reel")});
  s.distractors = 30;
  s.noise_sigma = 5;
  const cv::Mat gray = grey(scene::paint(s));
  const cv::Point reel = scene::default_word_anchor("reel");
  const HudTextSearch search({{"short", gray(cv::Rect(reel + cv::Point(10, 8), cv::Size(70, 12))).clone()},
                              {"reel", read_grey_asset(asset_path("reel.png"))},
                              {"tall", gray(cv::Rect(reel + cv::Point(-20, -5), cv::Size(60, 40))).clone()}});
  const int kept_threads = cv::getNumThreads();
  for (const int threads : {2, 3}) {
    cv::setNumThreads(threads);
    for (const cv::Rect box : {cv::Rect(reel.x - 220, reel.y - 260, 640, 380), cv::Rect(reel.x - 100, 300, 400, 700)}) {
      SCOPED_TRACE(testing::Message() << threads << " threads " << box);
      const std::vector<std::string> names{"tall", "reel", "short"};
      const auto ours = search.match(gray(box), names);
      const auto direct = test_support::direct_hud_search(search, gray(box), names);
      ASSERT_EQ(ours.size(), 3u);
      ASSERT_EQ(direct.size(), 3u);
      for (std::size_t i = 0; i < ours.size(); ++i) {
        EXPECT_EQ(ours[i].name, direct[i].name) << i;
        EXPECT_EQ(cv::Point(ours[i].x, ours[i].y), cv::Point(direct[i].x, direct[i].y)) << i;
        EXPECT_NEAR(ours[i].score, direct[i].score, 1e-4) << i;
      }
    }
  }
  cv::setNumThreads(kept_threads);
}

TEST(HudTextSearch, TemplatesLargerThanTheImageAreSkipped) {
  const cv::Mat wide(10, 50, CV_8UC1), tall(50, 10, CV_8UC1), small(8, 8, CV_8UC1);
  cv::RNG rng(2);
  for (cv::Mat m : {wide, tall, small}) rng.fill(m, cv::RNG::UNIFORM, 0, 256);
  const HudTextSearch search({{"wide", wide}, {"tall", tall}, {"small", small}});
  const cv::Mat image = random_grey({40, 40}, 3);
  for (const bool coarse : {false, true}) {
    const auto hits = search.match(image, {"wide", "tall", "small"}, coarse);
    for (const auto& h : hits) EXPECT_EQ(h.name, "small");
  }
  EXPECT_EQ(search.match(image, {"wide", "tall", "small"}).size(), 1u);
}

TEST(HudTextSearch, EmptyNamesAndUnknownNames) {
  const cv::Mat image = random_grey({300, 200}, 5);
  EXPECT_TRUE(asset_search().match(image, {}).empty());
  EXPECT_TRUE(asset_search().match(image, {}, true).empty());
  EXPECT_THROW(asset_search().match(image, {"hook", "boat"}), std::out_of_range);
}

TEST(HudTextSearch, ImageEqualToATemplateScoresOneAtTheOrigin) {
  const cv::Mat hook = read_grey_asset(asset_path("hook.png"));
  for (const bool coarse : {false, true}) {
    const auto hits = asset_search().match(hook, {"hook"}, coarse);
    ASSERT_EQ(hits.size(), 1u) << coarse;
    EXPECT_NEAR(hits[0].score, 1.0, 1e-6);
    EXPECT_EQ(hits[0].x, 0);
    EXPECT_EQ(hits[0].y, 0);
  }
}

TEST(HudTextSearch, CoarsePeaksFollowTheBudgetAndTheSuppression) {
  scene::Scene s;
  // Four hook words, two cast words, no reel word.
  const std::vector<cv::Point> hooks{{100, 100}, {600, 180}, {1200, 400}, {300, 800}};
  for (const auto& p : hooks) s.words.push_back({"hook", p});
  s.words.push_back({"cast", {1500, 900}});
  s.words.push_back({"cast", {900, 600}});
  s.noise_sigma = 4;
  s.distractors = 20;
  // "reel" here is a template of noise that nothing in the frame resembles.
  const HudTextSearch search({{"hook", read_grey_asset(asset_path("hook.png"))},
                              {"reel", random_grey({132, 30}, 12)},
                              {"cast", read_grey_asset(asset_path("cast.png"))}});
  const auto hits = search.match(grey(scene::paint(s)), {"hook", "reel", "cast"}, true);

  const auto hook_hits = hits_of(hits, "hook");
  ASSERT_EQ(hook_hits.size(), 3u);
  std::set<std::pair<int, int>> found;
  for (const auto& h : hook_hits) {
    EXPECT_GT(h.score, 0.9);
    found.insert({h.x, h.y});
  }
  EXPECT_EQ(found.size(), 3u);  // never the suppressed neighbourhood of an earlier peak
  for (const auto& f : found)
    EXPECT_NE(std::find(hooks.begin(), hooks.end(), cv::Point(f.first, f.second)), hooks.end());
  EXPECT_TRUE(hits_of(hits, "reel").empty());  // no half-scale peak reaches 0.38
  EXPECT_EQ(hits_of(hits, "cast").size(), 1u);
  // Hits keep the order of the names.
  EXPECT_EQ(hits.front().name, "hook");
  EXPECT_EQ(hits.back().name, "cast");

  // With one hook word the list ends after its peak.
  scene::Scene one;
  one.words.push_back({"hook", {700, 500}});
  const auto single = asset_search().match(grey(scene::paint(one)), {"hook"}, true);
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(cv::Point(single[0].x, single[0].y), cv::Point(700, 500));
}

TEST(HudTextSearch, RefinedScoreIsReportedEvenBelowTheCoarseGate) {
  // A template whose fine stripes vanish at half scale: the half-scale search sees only its
  // plate and scores high, the full-scale refinement sees the missing stripes and scores low.
  cv::Mat templ(24, 64, CV_8UC1, cv::Scalar(40));
  templ(cv::Rect(8, 4, 48, 16)).setTo(120);
  cv::Mat striped = templ.clone();
  for (int x = 8; x < 56; ++x)
    if ((x / 2) % 2 == 0) striped(cv::Rect(x, 4, 1, 16)).setTo(250);
  const HudTextSearch search({{"cast", striped}});
  cv::Mat image(120, 200, CV_8UC1, cv::Scalar(40));
  templ.copyTo(image(cv::Rect(60, 40, 64, 24)));
  const auto hits = search.match(image, {"cast"}, true);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_LT(hits[0].score, 0.38);
}

TEST(HudTextSearch, PeaksAtTheImageBorderRefineInsideTheImage) {
  const cv::Mat hook = read_grey_asset(asset_path("hook.png"));
  cv::Mat image = random_grey({hook.cols + 40, hook.rows + 30}, 8) / 4;
  hook.copyTo(image(cv::Rect(image.cols - hook.cols, image.rows - hook.rows, hook.cols, hook.rows)));
  hook.copyTo(image(cv::Rect(0, 0, hook.cols, hook.rows)));
  const auto hits = asset_search().match(image, {"hook"}, true);
  ASSERT_EQ(hits.size(), 2u);
  std::set<std::pair<int, int>> found{{hits[0].x, hits[0].y}, {hits[1].x, hits[1].y}};
  EXPECT_EQ(found, (std::set<std::pair<int, int>>{{0, 0}, {40, 30}}));
}

TEST(HudTextSearch, FindsPaintedWordsWithNoiseAndOtherWindowSizes) {
  for (const auto& word : kAllWords) {
    scene::Scene s = scene::word_scene(word);
    s.noise_sigma = 6;
    s.distractors = 30;
    s.seed = word.size();
    const cv::Point anchor = scene::default_word_anchor(word);

    const auto hits = asset_search().match(grey(scene::paint(s)), kAllWords, true);
    const auto own = hits_of(hits, word);
    ASSERT_FALSE(own.empty()) << word;
    EXPECT_GT(own[0].score, 0.9) << word;
    EXPECT_EQ(cv::Point(own[0].x, own[0].y), anchor) << word;

    // A 1280 x 720 client scaled back to the reference frame, and a window search around it.
    s.window = cv::Size(1280, 720);
    cv::Mat frame;
    cv::resize(scene::paint(s), frame, cv::Size(1920, 1080), 0, 0, cv::INTER_LINEAR);
    const cv::Rect box =
        cv::Rect(anchor - cv::Point(140, 85), cv::Size(400, 200)) & cv::Rect(0, 0, frame.cols, frame.rows);
    const auto local = asset_search().match(grey(frame)(box), {word}, false);
    ASSERT_EQ(local.size(), 1u);
    EXPECT_GE(local[0].score, 0.55) << word;
    EXPECT_LE(std::abs(local[0].x + box.x - anchor.x), 2) << word;
    EXPECT_LE(std::abs(local[0].y + box.y - anchor.y), 2) << word;
  }
}

}  // namespace
}  // namespace vision
