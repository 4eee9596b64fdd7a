// The engine vision's state machine with scripted candidates, reel readings, rings and recoveries:
// acceptance, capture anchor, notices, search scopes and timers, the selection, the fallbacks, the
// reel preview budget and the search description after each call.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "core/log.h"
#include "core/pyjson.h"
#include "engine_vision_test_support.h"
#include "scene/bite_line.h"
#include "vision/engine/candidate_order.h"
#include "vision/engine/search_box.h"

namespace vision {
namespace {

using core::Json;
using engine_vision_test::Harness;

// Scripted collaborators of one Vision.
struct Fakes {
  struct MatchCall {
    std::string scope;  // "tracked", "local" or "whole"
    SearchBox box;
    std::vector<std::string> names;
  };
  std::vector<Detection> tracked, local, whole;  // candidates each search gives
  std::vector<MatchCall> calls;
  std::map<std::pair<int, int>, Json> readings;  // reel reading by position; others read nothing
  std::vector<cv::Point> previewed;
  double preview_cost = 0.0;  // seconds each preview takes on the fake clock
  std::optional<Json> rings;
  int ring_calls = 0;
  std::function<AnchorSearch(const ReelDetector&)> recover, locate;
  int recover_calls = 0;
  int locate_calls = 0;
  std::optional<Json> prompt;  // the fishing-setup prompt finder's answer
  int prompt_calls = 0;

  void install(VisionServices& s) {
    auto* clock = static_cast<core::FakeClock*>(s.clock);
    s.match = [this](const cv::Mat&, SearchBox box, const std::vector<std::string>& names, bool coarse) {
      const std::string scope = coarse ? "whole" : (box.x2 - box.x1 <= 132 + 36 ? "tracked" : "local");
      calls.push_back({scope, box, names});
      return scope == "whole" ? whole : scope == "tracked" ? tracked : local;
    };
    s.preview = [this, clock](const ReelTracker& tracker, const cv::Mat&, int x, int y, double) {
      previewed.emplace_back(x, y);
      clock->advance(preview_cost);
      ReelPreview p{Json::object(), tracker};
      p.trial.stable_frames = x * 10000 + y;  // tells which trial became the tracker
      if (auto it = readings.find({x, y}); it != readings.end()) p.reading = it->second;
      return p;
    };
    s.rings = [this](const cv::Mat&) {
      ++ring_calls;
      return rings;
    };
    s.cast_ready = [this](const cv::Mat&) {
      ++prompt_calls;
      return prompt;
    };
    s.recover_recent = [this](const cv::Mat&, int, int, double, double, const ReelDetector& d) {
      ++recover_calls;
      return recover ? recover(d) : AnchorSearch{std::nullopt, Json{{"reason", "recent_geometry_not_confirmed"}}};
    };
    s.locate_hud = [this](const cv::Mat&, int, int, const ReelDetector& d) {
      ++locate_calls;
      return locate ? locate(d) : AnchorSearch{std::nullopt, Json{{"reason", "hud_geometry_not_found"}}};
    };
  }

  std::vector<std::string> scopes() const {
    std::vector<std::string> out;
    for (const auto& c : calls) out.push_back(c.scope);
    return out;
  }
};

struct Rig {
  Rig() : h([this](VisionServices& s) { fakes.install(s); }) {}
  Vision& v() { return *h.vision; }
  // Makes `d` the verified detection of a frame at `t`.
  void verified(const Detection& d, double t) {
    v().last = d;
    v().anchor = d;
    v().anchor_at = t;
  }
  // `d` as the anchor of an earlier frame, the previous frame having ended without one.
  void lost(const Detection& d, double t) {
    verified(d, t);
    v().last.reset();
  }
  Detection find(double t) { return h.find_at(t, frame); }

  Fakes fakes;
  Harness h;
  cv::Mat frame = cv::Mat::zeros(1080, 1920, CV_8UC3);
};

const Json kGoodReel{{"fish_icon", true}, {"bar_score", 20.0}, {"bar_color_consistent", true}};

std::string dumped(const Json& j) { return core::dumps(j); }

TEST(EngineVisionState, AcceptanceThresholds) {
  struct Case {
    const char* phase;
    const char* templ;
    double score;
    const char* anchor_phase;  // "" for none
    bool accepted;
  };
  const std::vector<Case> cases{
      {"reel", "reel", 0.62, "", true},
      {"reel", "reel", 0.6199, "", false},
      {"reel", "reel", 0.5, "", false},
      {"reel", "reel", 0.5, "reel", true},
      {"reel", "reel", 0.5, "hook", false},
      {"hook", "hook", 0.68, "", true},
      {"hook", "hook", 0.6799, "", false},
      {"hook", "hook", 0.5, "hook", true},
      {"hook", "hook", 0.4999, "hook", false},
      {"cast", "cast", 0.68, "", true},
      {"cast", "cast", 0.5, "cast", false},
      {"cast_power", "cast_power", 0.68, "", true},
      {"cast_power", "cast_power_day", 0.79, "", false},
      {"cast_power", "cast_power_day", 0.8, "", true},
      {"unknown", "", 1.0, "", false},
      {"unknown", "", 1.0, "unknown", false},
  };
  Rig rig;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.phase << "/" << c.templ << " " << c.score << " anchor " << c.anchor_phase);
    rig.v().reset();
    // The anchor's age does not matter.
    if (*c.anchor_phase) rig.verified(Detection(c.anchor_phase, 0.9, 10, 10), -50.0);
    EXPECT_EQ(rig.v().accepted(Detection(c.phase, c.score, 0, 0, Json::object(), c.templ)), c.accepted);
  }
}

TEST(EngineVisionState, CaptureAnchorLastsAQuarterSecondWhileTheLastFrameWasVerified) {
  Rig rig;
  EXPECT_FALSE(rig.v().capture_anchor(100.0));
  rig.verified(Detection("hook", 0.9, 810, 860, Json::object(), "hook"), 100.0);
  EXPECT_EQ(rig.v().capture_anchor(100.25)->x, 810);
  EXPECT_FALSE(rig.v().capture_anchor(100.2500001));
  rig.v().last.reset();
  EXPECT_FALSE(rig.v().capture_anchor(100.01));
}

TEST(EngineVisionState, NoticesAndReset) {
  Rig rig;
  Vision& v = rig.v();
  v.next_search = v.next_local_search = 7.0;
  v.cast_ring_anchor = std::make_pair(1, 2);
  v.note_cast_sent(50.0, "cast_power");
  EXPECT_EQ(v.cast_acquire_until, 0.0);
  EXPECT_EQ(v.next_search, 7.0);
  EXPECT_TRUE(v.cast_ring_anchor);
  v.note_cast_sent(50.0, "cast");
  EXPECT_EQ(v.cast_acquire_until, 65.0);
  EXPECT_FALSE(v.cast_ring_anchor);
  EXPECT_EQ(v.next_search, 0.0);
  EXPECT_EQ(v.next_local_search, 0.0);
  v.next_search = v.next_local_search = 7.0;
  v.note_hook_sent(60.0);
  EXPECT_EQ(v.reel_acquire_until, 65.0);
  EXPECT_EQ(v.next_search, 0.0);
  EXPECT_EQ(v.next_local_search, 0.0);

  rig.verified(Detection("reel", 0.7, 5, 6, Json::object(), "reel"), 61.0);
  v.next_reel_geometry_search = 3.0;
  v.last_diagnostic["reason"] = "no_verified_hud";
  v.reel_tracker.velocity = 12.0;
  v.reset();
  EXPECT_EQ(v.reel_acquire_until, 0.0);
  EXPECT_EQ(v.cast_acquire_until, 0.0);
  EXPECT_FALSE(v.last);
  EXPECT_FALSE(v.anchor);
  EXPECT_EQ(v.anchor_at, -100.0);
  EXPECT_EQ(v.next_search, 0.0);
  EXPECT_EQ(v.next_local_search, 0.0);
  EXPECT_EQ(v.next_reel_geometry_search, 0.0);
  EXPECT_EQ(v.last_diagnostic, Json::object());
  EXPECT_EQ(v.reel_tracker.velocity, 0.0);
  EXPECT_EQ(v.templates.size(), 5u);
}

TEST(EngineVisionState, SearchBoxes) {
  EXPECT_EQ(tracking_box(100, 100, 30, 132, true, 1920, 1080), (SearchBox{82, 84, 250, 146}));
  EXPECT_EQ(tracking_box(100, 100, 30, 132, false, 1920, 1080), (SearchBox{92, 94, 240, 136}));
  EXPECT_EQ(tracking_box(1900, 1070, 30, 132, false, 1920, 1080), (SearchBox{1892, 1064, 1920, 1080}));
  EXPECT_EQ(local_box(100, 100, false, false, 1920, 1080), (SearchBox{0, 0, 520, 250}));
  EXPECT_EQ(local_box(100, 100, true, false, 1920, 1080), (SearchBox{0, 0, 520, 400}));
  EXPECT_EQ(local_box(100, 100, false, true, 1920, 1080), (SearchBox{0, 0, 520, 620}));
  EXPECT_EQ(local_box(1800, 900, true, true, 1920, 1080), (SearchBox{1580, 640, 1920, 1080}));
}

TEST(EngineVisionState, LocalSearchNearTheAnchorByContext) {
  struct Case {
    const char* phase;
    std::vector<std::string> names;
    Json box;
  };
  const std::vector<Case> cases{
      {"hook", Vision::template_names(), Json::array({0, 0, 520, 250})},
      {"reel", {"reel"}, Json::array({0, 0, 520, 400})},
      {"cast", Vision::template_names(), Json::array({0, 0, 520, 620})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.phase);
    Rig rig;
    rig.verified(Detection(c.phase, 0.9, 100, 100, Json::object(), c.phase), 99.9);
    rig.v().next_search = 200.0;
    const Detection d = rig.find(100.0);
    EXPECT_EQ(d.phase, "unknown");
    ASSERT_EQ(rig.fakes.scopes(), (std::vector<std::string>{"tracked", "local"}));
    EXPECT_EQ(rig.fakes.calls[1].names, c.names);
    EXPECT_EQ(rig.v().last_diagnostic["search_scope"], "near_previous_hud");
    EXPECT_EQ(rig.v().last_diagnostic["search_box"], c.box);
  }
}

TEST(EngineVisionState, FrameWithoutCandidatesWhileNoSearchIsDue) {
  Rig rig;
  rig.v().next_search = 101.0;
  const Detection d = rig.find(100.0);
  EXPECT_EQ(d.phase, "unknown");
  EXPECT_EQ(d.score, 0.0);
  EXPECT_EQ(d.template_name, "");
  EXPECT_EQ(dumped(d.info), R"({"candidate": "unknown", "reason": "text_score"})");
  EXPECT_EQ(dumped(rig.v().last_diagnostic),
            R"({"search_scope": "not_scanned", "position": null, "full_capture_requested": true, )"
            R"("reason": "no_verified_hud", "next_capture": "whole_frame"})");
  EXPECT_DOUBLE_EQ(rig.v().next_search, 100.05);
  EXPECT_TRUE(rig.fakes.calls.empty());
}

TEST(EngineVisionState, WholeFrameSearchTimers) {
  {
    Rig rig;  // no anchor: the whole frame at once, then again within 0.1 s
    rig.find(100.0);
    EXPECT_EQ(rig.fakes.scopes(), std::vector<std::string>{"whole"});
    EXPECT_DOUBLE_EQ(rig.v().next_search, 100.05);  // the lost frame pulls it in
  }
  {
    Json cfg = app::ENGINE_CONFIG();
    cfg["search_interval_seconds"] = 0.04;  // caps the pause below 0.1 s
    Fakes fakes;
    Harness h([&](VisionServices& s) { fakes.install(s); }, cfg);
    h.find_at(100.0, cv::Mat::zeros(1080, 1920, CV_8UC3));
    EXPECT_DOUBLE_EQ(h.vision->next_search, 100.04);
  }
}

TEST(EngineVisionState, WholeFrameSearchPauseDependsOnReelContext) {
  // Seen through a frame that ends verified (so the lost-frame rule does not pull it in).
  for (const bool reel : {false, true}) {
    SCOPED_TRACE(reel);
    Rig rig;
    const char* phase = reel ? "reel" : "cast";
    if (reel) rig.lost(Detection("reel", 0.7, 500, 500, Json::object(), "reel"), 99.5);
    rig.v().next_local_search = 200.0;
    rig.fakes.whole = {Detection(phase, 0.9, 40, 40, Json::object(), phase)};
    rig.fakes.readings[{40, 40}] = kGoodReel;
    const Detection d = rig.find(100.0);
    EXPECT_EQ(d.phase, phase);
    EXPECT_DOUBLE_EQ(rig.v().next_search, reel ? 101.0 : 100.1);
  }
}

TEST(EngineVisionState, SelectionSkipsCandidatesWithoutContentInScoreOrder) {
  Rig rig;
  // A bite line above (300, 400) only: hook candidates elsewhere read no wave.
  scene::draw_bite_line(rig.frame, {300, 400}, engine_vision_test::bite_line());
  rig.fakes.whole = {Detection("hook", 0.7, 300, 400, Json::object(), "hook"),
                     Detection("hook", 0.8, 700, 400, Json::object(), "hook"),
                     Detection("cast", 0.6, 5, 5, Json::object(), "cast")};
  Detection d = rig.find(100.0);
  EXPECT_EQ(d.phase, "hook");
  EXPECT_EQ(d.x, 300);
  EXPECT_EQ(d.score, 0.7);
  EXPECT_TRUE(d.info.contains("wave_stamp"));
  EXPECT_EQ(dumped(rig.v().last_diagnostic), R"({"search_scope": "whole_frame", "position": [300, 400], )"
                                             R"("full_capture_requested": true, "search_box": [0, 0, 1920, 1080], )"
                                             R"("reason": "hud_geometry_verified"})");
  EXPECT_EQ(rig.v().anchor_at, 100.0);
  EXPECT_EQ(rig.v().last->x, 300);

  // Only the empty one: "geometry" with the strongest candidate's phase and score.
  Rig alone;
  alone.fakes.whole = {Detection("cast", 0.6, 5, 5, Json::object(), "cast"),
                       Detection("hook", 0.9, 700, 400, Json::object(), "hook")};
  d = alone.find(100.0);
  EXPECT_EQ(d.phase, "unknown");
  EXPECT_EQ(d.score, 0.9);
  EXPECT_EQ(dumped(d.info), R"({"candidate": "hook", "reason": "geometry"})");
}

TEST(EngineVisionState, CandidateOrderIsStableByDescendingScore) {
  const std::vector<Detection> c{Detection("reel", 0.7, 1, 0), Detection("hook", -0.2, 2, 0),
                                 Detection("reel", 0.9, 3, 0), Detection("reel", 0.7, 4, 0),
                                 Detection("cast", 0.9, 5, 0)};
  EXPECT_EQ(by_descending_score(c, {0, 1, 2, 3, 4}), (std::vector<std::size_t>{2, 4, 0, 3, 1}));
  EXPECT_EQ(by_descending_score(c, {3, 0}), (std::vector<std::size_t>{3, 0}));
  EXPECT_EQ(strongest(c), 2u);
  EXPECT_FALSE(strongest({}));

  // Equal scores in the frame search: the earlier candidate is tried first.
  Rig rig;
  rig.fakes.whole = {Detection("reel", 0.7, 10, 10, Json::object(), "reel"),
                     Detection("reel", 0.7, 20, 20, Json::object(), "reel")};
  rig.fakes.readings[{10, 10}] = kGoodReel;
  rig.fakes.readings[{20, 20}] = kGoodReel;
  EXPECT_EQ(rig.find(100.0).x, 10);
  EXPECT_EQ(rig.v().reel_tracker.stable_frames, 100010);
}

TEST(EngineVisionState, ReelAnchorReverifiedFromItsPixels) {
  struct Case {
    double age;
    Json reading;
    bool by_pixels;
  };
  const std::vector<Case> cases{
      {0.2, kGoodReel, true},
      {0.25, Json{{"fish_icon", true}, {"bar_score", 18}}, true},  // colour consistency absent
      {0.2, Json{{"fish_icon", true}, {"bar_score", 17.9}}, false},
      {0.2, Json{{"fish_icon", false}, {"bar_score", 30}}, false},
      {0.2, Json{{"fish_icon", true}, {"bar_score", 30}, {"bar_color_consistent", false}}, false},
      {0.3, kGoodReel, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.age << " " << dumped(c.reading));
    Rig rig;
    rig.verified(Detection("reel", 0.77, 835, 960, Json::object(), "reel"), 100.0);
    rig.fakes.readings[{835, 960}] = c.reading;
    const Detection d = rig.find(100.0 + c.age);
    if (c.by_pixels) {
      EXPECT_EQ(d.phase, "reel");
      EXPECT_EQ(d.score, 0.77);
      EXPECT_EQ(cv::Point(d.x, d.y), cv::Point(835, 960));
      EXPECT_EQ(d.info, c.reading);
      EXPECT_TRUE(rig.fakes.calls.empty());
      EXPECT_EQ(dumped(rig.v().last_diagnostic), R"({"search_scope": "verified_reel_pixels", "position": [835, 960], )"
                                                 R"("full_capture_requested": )" +
                                                     std::string(c.age <= 0.25 ? "false" : "true") + "}");
      EXPECT_DOUBLE_EQ(rig.v().reel_acquire_until, 100.0 + c.age + 0.75);
      EXPECT_EQ(rig.v().reel_tracker.stable_frames, 8350960);
      EXPECT_EQ(rig.v().anchor_at, 100.0 + c.age);
    } else {
      EXPECT_FALSE(rig.fakes.calls.empty());
      EXPECT_EQ(rig.fakes.calls[0].scope, "tracked");
      EXPECT_EQ(rig.fakes.calls[0].box, (SearchBox{817, 944, 985, 1006}));
    }
  }
}

TEST(EngineVisionState, RingsOfACastAnchor) {
  const Json green{{"green_ring", true},
                   {"circle_center", {960.5, 519.5}},
                   {"target_visible", false},
                   {"acquisition", "aim_point_rings"}};
  {
    Rig rig;  // in the cast window the rings give the cast-power anchor
    rig.verified(Detection("cast", 0.8, 890, 1010, Json::object(), "cast"), 99.0);
    rig.v().note_cast_sent(99.5, "cast");
    rig.fakes.rings = green;
    const Detection d = rig.find(100.0);
    EXPECT_EQ(d.phase, "cast_power");
    EXPECT_EQ(d.score, 1.0);
    EXPECT_EQ(cv::Point(d.x, d.y), cv::Point(812, 666));  // halves to even
    EXPECT_EQ(d.template_name, "cast_power");
    EXPECT_EQ(d.info, green);
    EXPECT_EQ(rig.v().cast_ring_anchor, std::make_pair(812, 666));
    EXPECT_EQ(rig.v().cast_acquire_until, 114.5);
    EXPECT_EQ(rig.v().last_diagnostic["search_scope"], "aim_point_rings");
    EXPECT_TRUE(rig.fakes.calls.empty());
  }
  {
    Rig rig;  // outside the window a hidden target ring is not enough for a cast anchor
    rig.verified(Detection("cast", 0.8, 890, 1010, Json::object(), "cast"), 99.9);
    rig.fakes.rings = green;
    rig.v().next_search = 200.0;
    rig.v().next_local_search = 200.0;
    EXPECT_EQ(rig.find(100.0).phase, "unknown");
    EXPECT_EQ(rig.fakes.scopes(), std::vector<std::string>{"tracked"});
  }
}

TEST(EngineVisionState, TheSetupPromptIsLookedForOncePerFrame) {
  const Json setup{
      {"acquisition", "fishing_setup_and_aim_dot"}, {"prompt_position", {865, 255}}, {"options_score", 0.93}};
  const Detection prompt_anchor("cast", 0.93, 865, 255, setup, "cast");
  {
    Rig rig;  // step 4 finds nothing on a prompt anchor: the last resort before selection asks no more
    rig.verified(prompt_anchor, 99.9);
    rig.v().next_search = 200.0;
    rig.v().next_local_search = 200.0;
    EXPECT_EQ(rig.find(100.0).phase, "unknown");
    EXPECT_EQ(rig.fakes.prompt_calls, 1);
    EXPECT_EQ(rig.fakes.scopes(), std::vector<std::string>{"tracked"});
  }
  {
    Rig rig;  // the prompt on a prompt anchor ends the search at step 4
    rig.verified(prompt_anchor, 99.9);
    rig.fakes.prompt = setup;
    const Detection d = rig.find(100.0);
    EXPECT_EQ(d.phase, "cast");
    EXPECT_EQ(cv::Point(d.x, d.y), cv::Point(865, 255));
    EXPECT_EQ(rig.fakes.prompt_calls, 1);
    EXPECT_TRUE(rig.fakes.calls.empty());
    EXPECT_EQ(rig.v().last_diagnostic["search_scope"], "fishing_setup");
  }
  {
    Rig rig;  // without a prompt anchor only the step after selection asks, once
    rig.v().next_search = 200.0;
    rig.v().next_local_search = 200.0;
    EXPECT_EQ(rig.find(100.0).phase, "unknown");
    EXPECT_EQ(rig.fakes.prompt_calls, 1);
    rig.fakes.prompt = setup;
    EXPECT_EQ(rig.find(100.1).phase, "cast");
    EXPECT_EQ(rig.fakes.prompt_calls, 2);
  }
}

TEST(EngineVisionState, CastFallbacks) {
  const Json green{{"green_ring", true}, {"circle_center", {961.0, 521.5}}};
  struct Case {
    const char* name;
    bool cast_window;
    Detection strongest;
    std::optional<Json> rings;
    const char* phase;
    double score;
  };
  const std::vector<Case> cases{
      {"green ring in the cast window", true, Detection("hook", 0.3, 1, 1, Json::object(), "hook"), green, "cast_power",
       0.5},
      {"green ring on a weak cast frame", false, Detection("cast_power", 0.62, 1, 1, Json::object(), "cast_power"),
       green, "cast_power", 0.62},
      {"too weak a cast frame", false, Detection("cast_power", 0.49, 1, 1, Json::object(), "cast_power"), green,
       "unknown", 0.49},
      {"no green ring outside the window", false, Detection("cast_power", 0.6, 1, 1, Json::object(), "cast_power"),
       Json{{"green_ring", false}, {"circle_center", {960, 520}}}, "unknown", 0.6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    if (c.cast_window) rig.v().note_cast_sent(99.0, "cast");
    rig.fakes.whole = {c.strongest};
    rig.fakes.rings = c.rings;
    const Detection d = rig.find(100.0);
    EXPECT_EQ(d.phase, c.phase);
    EXPECT_EQ(d.score, c.score);
    if (std::string(c.phase) == "cast_power") {
      EXPECT_EQ(cv::Point(d.x, d.y), cv::Point(813, 668));
      EXPECT_EQ(rig.v().last->phase, "cast_power");
      EXPECT_EQ(rig.v().cast_acquire_until, c.cast_window ? 114.0 : 103.0);
      EXPECT_EQ(rig.v().last_diagnostic["search_scope"], "whole_frame");
      EXPECT_FALSE(rig.v().last_diagnostic.contains("reason"));
    }
  }
}

TEST(EngineVisionState, CastWindowWithoutGreenRingKeepsTheStoredAnchorUnverified) {
  Rig rig;
  const Detection earlier("cast_power", 1.0, 812, 667, Json::object(), "cast_power");
  rig.v().note_cast_sent(98.0, "cast");
  rig.lost(earlier, 99.9);
  rig.v().cast_ring_anchor = std::make_pair(812, 667);
  rig.fakes.tracked = {Detection("cast_power", 0.4, 812, 667, Json::object(), "cast_power")};
  rig.v().next_search = 100.5;
  rig.v().next_local_search = 200.0;
  const Detection d = rig.find(100.0);
  EXPECT_EQ(d.phase, "cast_power");
  EXPECT_EQ(d.score, 0.4);
  EXPECT_EQ(cv::Point(d.x, d.y), cv::Point(812, 667));
  EXPECT_EQ(dumped(d.info), R"({"green_ring": false, "green_sectors": 0, "acquisition": "cast_context_no_green"})");
  EXPECT_FALSE(rig.v().last);
  EXPECT_EQ(rig.v().anchor->x, earlier.x);
  EXPECT_EQ(rig.v().anchor_at, 99.9);
  EXPECT_DOUBLE_EQ(rig.v().next_search, 100.1);
}

TEST(EngineVisionState, ReelAfterHookTakesWeakCandidatesNearARecentReelAnchor) {
  struct Case {
    const char* name;
    Detection candidate;
    double anchor_age;
    bool taken;
  };
  const auto reel = [](double score, int x, int y) { return Detection("reel", score, x, y, Json::object(), "reel"); };
  const std::vector<Case> cases{
      {"weak and 20 px away", reel(0.2, 520, 500), 0.4, true},
      {"weak and 28 px away in both", reel(0.15, 528, 472), 0.5, true},
      {"weak and 30 px away", reel(0.2, 530, 500), 0.4, false},
      {"weak with an old anchor", reel(0.2, 520, 500), 0.6, false},
      {"too weak", reel(0.149, 520, 500), 0.4, false},
      {"re-acquisition far away", reel(0.45, 900, 800), 0.6, true},
      {"just below re-acquisition", reel(0.449, 900, 800), 0.6, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.v().note_hook_sent(99.0);
    rig.lost(Detection("reel", 0.7, 500, 500, Json::object(), "reel"), 100.0 - c.anchor_age);
    rig.v().next_reel_geometry_search = 200.0;
    rig.fakes.tracked = {c.candidate};  // found by tracking, then the wider searches find nothing
    Json reading = kGoodReel;
    reading["bar_score"] = 18;
    reading["bar_color_consistent"] = false;  // not asked here
    reading["acquisition"] = "overlay";
    rig.fakes.readings[{c.candidate.x, c.candidate.y}] = reading;
    const Detection d = rig.find(100.0);
    ASSERT_EQ(rig.fakes.scopes(), (std::vector<std::string>{"tracked", "local", "whole"}));
    if (c.taken) {
      EXPECT_EQ(d.phase, "reel");
      EXPECT_EQ(d.score, c.candidate.score);
      EXPECT_EQ(cv::Point(d.x, d.y), cv::Point(c.candidate.x, c.candidate.y));
      Json expected = reading;
      expected["acquisition"] = "geometry_after_hook";
      EXPECT_EQ(dumped(d.info), dumped(expected));
      EXPECT_EQ(rig.v().last->x, c.candidate.x);
      EXPECT_EQ(rig.v().reel_acquire_until, 104.0);
      EXPECT_EQ(rig.v().reel_tracker.stable_frames, c.candidate.x * 10000 + c.candidate.y);
    } else {
      EXPECT_EQ(d.phase, "unknown");
      EXPECT_EQ(rig.fakes.previewed.size(), 0u);
    }
  }
}

TEST(EngineVisionState, PreviewBudgetAndAMissingRecoveryPreview) {
  Rig rig;
  core::Logger& root = core::Logger::root();
  auto sink = std::make_shared<core::MemorySink>();
  root.add_sink(sink);
  rig.lost(Detection("reel", 0.7, 500, 500, Json::object(), "reel"), 99.7);
  rig.v().next_local_search = rig.v().next_search = 200.0;
  rig.fakes.preview_cost = 0.02;  // each preview moves the clock on by 20 ms
  std::vector<Json> seen;
  rig.fakes.recover = [&](const ReelDetector& detector) {
    // (510, 500) and (490, 500) lie equally near the anchor: the first cached wins.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{510, 500}, {490, 500}, {600, 600}, {510, 500}})
      seen.push_back(detector(cv::Mat(), x, y));
    return AnchorSearch{Json{{"x", 600}, {"y", 600}, {"info", kGoodReel}},
                        Json{{"reason", "recent_geometry_verified"}}};
  };
  rig.fakes.readings[{510, 500}] = Json{{"bar_score", 3}};
  rig.fakes.readings[{600, 600}] = kGoodReel;
  const Detection d = rig.find(100.0);
  root.clear_sinks();

  // First preview always, the second within 30 ms, the third past the budget reads nothing and
  // is not stored, a repeated position comes from the cache.
  EXPECT_EQ(rig.fakes.previewed, (std::vector<cv::Point>{{510, 500}, {490, 500}}));
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], (Json{{"bar_score", 3}}));
  EXPECT_EQ(seen[2], Json::object());
  EXPECT_EQ(seen[3], seen[0]);
  // The point recovered was never read in this call: not taken, and said so.
  EXPECT_EQ(d.phase, "unknown");
  EXPECT_EQ(rig.fakes.locate_calls, 0);
  EXPECT_EQ(dumped(rig.v().last_diagnostic["geometry_recovery"]), R"({"reason": "recent_geometry_verified"})");
  EXPECT_DOUBLE_EQ(rig.v().next_reel_geometry_search, 100.035);
  ASSERT_EQ(sink->messages().size(), 1u);
  EXPECT_NE(sink->messages()[0].find("(600, 600)"), std::string::npos);
  EXPECT_EQ(rig.v().reel_tracker.stable_frames, 5100500);
}

TEST(EngineVisionState, GeometricRecoveryOfALostReelAnchor) {
  Rig rig;
  rig.lost(Detection("reel", 0.7, 500, 500, Json::object(), "reel"), 99.0);
  rig.v().next_local_search = rig.v().next_search = 200.0;
  rig.fakes.readings[{520, 505}] = kGoodReel;
  rig.fakes.locate = [](const ReelDetector& detector) {
    detector(cv::Mat(), 480, 480);
    const Json reading = detector(cv::Mat(), 520, 505);
    Json info = reading;
    info["acquisition"] = "hud_geometry_without_text";
    return AnchorSearch{Json{{"x", 520}, {"y", 505}, {"info", info}},
                        Json{{"reason", "hud_geometry_verified"}, {"stems", 1}}};
  };
  const Detection d = rig.find(100.0);
  EXPECT_EQ(rig.fakes.recover_calls, 1);
  EXPECT_EQ(rig.fakes.locate_calls, 1);
  EXPECT_EQ(d.phase, "reel");
  EXPECT_EQ(d.score, 0.0);
  EXPECT_EQ(cv::Point(d.x, d.y), cv::Point(520, 505));
  EXPECT_EQ(d.info["acquisition"], "hud_geometry_without_text");
  EXPECT_EQ(rig.v().reel_tracker.stable_frames, 5200505);
  EXPECT_EQ(dumped(rig.v().last_diagnostic), R"({"search_scope": "recent_reel_geometry", "position": [520, 505], )"
                                             R"("full_capture_requested": true, "search_box": [482, 484, 650, 546], )"
                                             R"("geometry_recovery": {"reason": "hud_geometry_verified", "stems": 1}, )"
                                             R"("reason": "hud_geometry_verified"})");
  EXPECT_EQ(rig.v().anchor_at, 100.0);

  // Not again within 35 ms, nor once the anchor is older than 1.5 s.
  rig.v().last.reset();
  rig.fakes.readings.clear();
  rig.find(100.02);
  EXPECT_EQ(rig.fakes.recover_calls, 1);
  rig.find(101.6);
  EXPECT_EQ(rig.fakes.recover_calls, 1);
}

TEST(EngineVisionState, ExpiredAnchorIsNoLongerSearchedFrom) {
  Rig rig;
  rig.lost(Detection("reel", 0.7, 500, 500, Json::object(), "reel"), 95.0);
  rig.fakes.whole = {Detection("reel", 0.7, 40, 40, Json::object(), "reel"),
                     Detection("reel", 0.65, 30, 30, Json::object(), "reel")};
  const Detection d = rig.find(100.0);
  EXPECT_EQ(rig.fakes.scopes(), std::vector<std::string>{"whole"});
  EXPECT_EQ(d.phase, "unknown");
  EXPECT_EQ(dumped(d.info), R"({"candidate": "reel", "reason": "geometry"})");
  // The first cached preview's trial, not the one nearest to the old anchor.
  EXPECT_EQ(rig.v().reel_tracker.stable_frames, 400040);
  EXPECT_EQ(rig.v().anchor->x, 500);
}

}  // namespace
}  // namespace vision
