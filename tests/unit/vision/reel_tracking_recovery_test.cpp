// The two searches for a lost reel anchor: the recent-anchor recovery and the HUD location. The
// frames are a dull shore (the painted water is saturated and would swallow progress runs) with
// painted stems, icons and progress runs; detectors are the real one or scripted fakes that
// record their calls.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "core/json.h"
#include "reel_tracking_fixture.h"
#include "vision/reel/anchor_recovery.h"
#include "vision/reel/progress_strip.h"
#include "vision/reel/reel_detection.h"
#include "vision/reel/reel_hud_location.h"

namespace {

using reel_test::bgr_of_hue;

std::vector<std::string> keys(const core::Json& map) {
  std::vector<std::string> out;
  for (const auto& item : map.items()) out.push_back(item.key());
  return out;
}

// A detector that records its calls and answers through `answer` (the real detection by default).
struct Recorder {
  std::vector<cv::Point> calls;
  std::function<core::Json(const cv::Mat&, int, int)> answer = [](const cv::Mat& image, int x, int y) {
    return vision::detect_reel(image, x, y);
  };
  vision::ReelDetector detector() {
    return [this](const cv::Mat& image, int x, int y) {
      calls.emplace_back(x, y);
      return answer(image, x, y);
    };
  }
};

// A reading that puts the fish `offset` columns from the stem at `stem_x`, for an anchor column x.
core::Json reading_for(double stem_x, int x, double offset = 0.0, double bar_score = 30.0) {
  return {{"fish", stem_x - x + offset},
          {"bar_score", bar_score},
          {"bar_color_consistent", true},
          {"bar_left_edge", 2.0},
          {"bar_right_edge", 2.0}};
}

// A fish marker with its icon as the HUD at `anchor` draws it: centroid (x + 100.5, y - 35).
void draw_stem(cv::Mat& frame, cv::Point anchor, bool icon = true) {
  scene::ReelHud hud = reel_test::marker_only(scene::ReelHud{});
  hud.anchor = anchor;
  hud.fish_icon = icon;
  scene::draw_reel_hud(frame, hud);
}

// A stem 2 wide and `height` high (centroid row `top` + (height - 1) / 2, column x + 98.5), with
// its icon.
void draw_thin_stem(cv::Mat& frame, int x, int top, int height = 10) {
  scene::ReelHud hud = reel_test::marker_only(scene::ReelHud{});
  hud.anchor = {x, top + 42};  // marker_top is -42
  hud.marker_width = 2;
  hud.marker_height = height;
  scene::draw_reel_hud(frame, hud);
}

// A progress run of the HUD at `anchor`: from column x - 50, rows y - 16 .. y - 12.
void draw_run(cv::Mat& frame, cv::Point anchor, int length = 120, int hue = 60, int saturation = 210) {
  cv::rectangle(frame, cv::Rect(anchor.x - 50, anchor.y - 16, length, 5), bgr_of_hue(hue, saturation), cv::FILLED);
}

cv::Mat shore() { return reel_test::shore().clone(); }

// --- Recent-anchor recovery --------------------------------------------------------------------

TEST(AnchorRecovery, FindsTheHudAwayFromItsPreviousAnchor) {
  const cv::Point previous = scene::ReelHud{}.anchor;
  for (cv::Point shift : {cv::Point(30, 10), cv::Point(-120, -25), cv::Point(0, 0)}) {
    scene::ReelHud hud;
    hud.anchor = previous + shift;
    const cv::Mat frame = reel_test::painted(hud, 5, reel_test::shore());
    Recorder recorder;
    const vision::AnchorSearch result =
        vision::recover_recent_anchor(frame, previous.x, previous.y, 2.0, 1.5, recorder.detector());
    ASSERT_TRUE(result.found) << shift << result.detail.dump();
    const core::Json& found = *result.found;
    EXPECT_EQ(found["x"], hud.anchor.x);
    EXPECT_EQ(found["y"], hud.anchor.y);
    ASSERT_FALSE(recorder.calls.empty());
    EXPECT_EQ(recorder.calls.back(), hud.anchor);  // the call that gave the accepted reading

    const core::Json reading = vision::detect_reel(frame, hud.anchor.x, hud.anchor.y);
    std::vector<std::string> info_keys = keys(reading);
    for (const char* k : {"acquisition", "recovery_context_age", "recovery_fish_icon", "progress_observation"})
      info_keys.push_back(k);
    EXPECT_EQ(keys(found["info"]), info_keys);
    EXPECT_EQ(found["info"]["acquisition"], "recent_marker_progress_geometry");
    EXPECT_EQ(found["info"]["recovery_context_age"], 0.5);
    EXPECT_EQ(found["info"]["recovery_fish_icon"], true);
    EXPECT_EQ(found["info"]["progress_observation"]["fraction"], 0.4);
    EXPECT_EQ(keys(found), (std::vector<std::string>{"x", "y", "info", "evidence"}));
    EXPECT_EQ(keys(found["evidence"]["marker"]), (std::vector<std::string>{"cx", "cy", "proposed_y", "icon", "area"}));
    EXPECT_EQ(found["evidence"]["progress"], found["info"]["progress_observation"]);
    EXPECT_EQ(result.detail["reason"], "recent_geometry_verified");
    EXPECT_EQ(result.detail["fits"], static_cast<int>(recorder.calls.size()));
    EXPECT_EQ(keys(result.detail),
              (std::vector<std::string>{"reason", "fits", "marker_candidates", "anchor_x_candidates"}));
  }
}

TEST(AnchorRecovery, ContextWindow) {
  scene::ReelHud hud;
  const cv::Mat frame = reel_test::painted(hud, 5, reel_test::shore());
  struct Case {
    double now, last_seen;
    bool searched;
  } cases[] = {{2.0, 0.5, true}, {2.0, 0.5 - 1.0 / 1024, false}, {2.0, 2.0, true}, {2.0, 2.0 + 1.0 / 1024, false}};
  for (const Case& c : cases) {
    Recorder recorder;
    const auto result =
        vision::recover_recent_anchor(frame, hud.anchor.x, hud.anchor.y, c.now, c.last_seen, recorder.detector());
    EXPECT_EQ(result.found.has_value(), c.searched) << c.last_seen;
    if (!c.searched) {
      EXPECT_EQ(result.detail, (core::Json{{"reason", "recent_context_expired"}, {"fits", 0}}));
      EXPECT_TRUE(recorder.calls.empty());
    }
  }
}

TEST(AnchorRecovery, ColumnsOutsideTheFrameAreSkippedButCounted) {
  // The previous column lies too far left (or right); the progress run still leads to the HUD.
  for (int previous_x : {30, 1700}) {
    scene::ReelHud hud;
    hud.anchor = {previous_x < 100 ? 300 : 1500, 960};
    const cv::Mat frame = reel_test::painted(hud, 5, reel_test::shore());
    Recorder recorder;
    const auto result = vision::recover_recent_anchor(frame, previous_x, 960, 1.0, 1.0, recorder.detector());
    ASSERT_TRUE(result.found) << previous_x << result.detail.dump();
    EXPECT_EQ((*result.found)["x"], hud.anchor.x);
    EXPECT_EQ(result.detail["anchor_x_candidates"], 2);
    EXPECT_EQ(result.detail["fits"], 1);
  }
}

TEST(AnchorRecovery, FitsAddUpOverColumns) {
  // The previous column has its own marker rows and strip but its readings are refused; the
  // progress column then succeeds. "fits" counts both columns, "marker_candidates" the last one.
  const cv::Point x0{700, 900};
  const cv::Point x1{760, 900};
  cv::Mat frame = shore();
  draw_stem(frame, x1);
  draw_run(frame, x0, 40);
  cv::rectangle(frame, cv::Rect(x1.x - 50, x1.y - 20, 40, 3), bgr_of_hue(30), cv::FILLED);
  Recorder recorder;
  recorder.answer = [&](const cv::Mat&, int x, int) {
    return x == x1.x ? reading_for(x1.x + 100.5, x) : core::Json::object();
  };
  const auto columns = vision::progress_anchor_columns(frame, x0.x, x0.y);
  ASSERT_EQ(columns, (std::vector<int>{x0.x, x1.x}));
  const auto result = vision::recover_recent_anchor(frame, x0.x, x0.y, 1.0, 1.0, recorder.detector());
  ASSERT_TRUE(result.found);
  EXPECT_EQ(recorder.calls, (std::vector<cv::Point>{{x0.x, 900}, {x0.x, 897}, {x0.x, 903}, {x1.x, 900}}));
  EXPECT_EQ(
      result.detail,
      (core::Json{
          {"reason", "recent_geometry_verified"}, {"fits", 4}, {"marker_candidates", 1}, {"anchor_x_candidates", 2}}));

  recorder.calls.clear();
  recorder.answer = [](const cv::Mat&, int, int) { return core::Json::object(); };
  const auto none = vision::recover_recent_anchor(frame, x0.x, x0.y, 1.0, 1.0, recorder.detector());
  EXPECT_FALSE(none.found);
  EXPECT_EQ(none.detail, (core::Json{{"reason", "recent_geometry_not_confirmed"},
                                     {"fits", 6},
                                     {"marker_candidates", 2},
                                     {"anchor_x_candidates", 2}}));
}

TEST(AnchorRecovery, ProgressAnchorColumns) {
  // Runs proposing x - 100, x + 100, x + 30, x - 30 and x + 200, on separate rows.
  const cv::Point at{900, 600};
  cv::Mat frame = shore();
  int row = at.y - 100;
  for (int offset : {-100, 100, 30, -30, 200}) {
    draw_run(frame, {at.x + offset, row}, 20);
    row += 20;
  }
  EXPECT_EQ(vision::progress_anchor_columns(frame, at.x, at.y), (std::vector<int>{at.x - 30, at.x + 30, at.x - 100}));

  // A window clipped to 59 columns or 19 rows gives nothing; 60 and 20 are searched.
  cv::Mat corner = shore();
  cv::rectangle(corner, cv::Rect(0, 5, 40, 4), bgr_of_hue(60), cv::FILLED);
  EXPECT_TRUE(vision::progress_anchor_columns(corner, -411, 100).empty());
  EXPECT_EQ(vision::progress_anchor_columns(corner, -410, 100), std::vector<int>{50});
  EXPECT_TRUE(vision::progress_anchor_columns(corner, 200, -121).empty());
  EXPECT_EQ(vision::progress_anchor_columns(corner, 200, -120), std::vector<int>{50});
}

TEST(AnchorRecovery, LocalProgressFallsBackToHueGroups) {
  const cv::Point at{800, 700};
  const cv::Point strip = at - cv::Point(50, 22);
  struct Case {
    const char* name;
    std::function<void(cv::Mat&)> draw;
    std::optional<int> row;  // the fallback reading's row; none when nothing is read
  } cases[] = {
      // Merged with a tall red bar, the green run is no strip for the one-mask reader, but the
      // hue groups split them.
      {"green run beside a red bar",
       [&](cv::Mat& f) {
         cv::rectangle(f, cv::Rect(strip.x + 8, strip.y + 6, 40, 3), bgr_of_hue(60), cv::FILLED);
         cv::rectangle(f, cv::Rect(strip.x + 48, strip.y, 4, 17), bgr_of_hue(0), cv::FILLED);
       },
       6},
      {"run from strip column 9",
       [&](cv::Mat& f) {
         cv::rectangle(f, cv::Rect(strip.x + 9, strip.y + 6, 40, 3), bgr_of_hue(60), cv::FILLED);
         cv::rectangle(f, cv::Rect(strip.x + 49, strip.y, 4, 17), bgr_of_hue(0), cv::FILLED);
       },
       std::nullopt},
      // At the saturation floor 135 every hue group comes before the floor 145: the red run is
      // too tall with its halo of saturation 140 until the floor 145, but the green run is free at
      // 135 (its halo of saturation 128 only joins it for the one-mask reader).
      {"floors before groups",
       [&](cv::Mat& f) {
         cv::rectangle(f, cv::Rect(strip.x, strip.y + 2, 25, 3), bgr_of_hue(0), cv::FILLED);
         cv::rectangle(f, cv::Rect(strip.x + 25, strip.y, 4, 11), bgr_of_hue(0, 140), cv::FILLED);
         cv::rectangle(f, cv::Rect(strip.x, strip.y + 13, 35, 3), bgr_of_hue(60), cv::FILLED);
         cv::rectangle(f, cv::Rect(strip.x + 35, strip.y + 1, 4, 16), bgr_of_hue(60, 128), cv::FILLED);
       },
       13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cv::Mat frame = shore();
    c.draw(frame);
    EXPECT_FALSE(vision::read_progress(frame, at.x, at.y));
    const auto reading = vision::local_progress(frame, at.x, at.y);
    ASSERT_EQ(reading.has_value(), c.row.has_value());
    if (!reading) continue;
    EXPECT_EQ(keys(*reading), (std::vector<std::string>{"fraction", "row", "height", "pixels", "method"}));
    EXPECT_EQ((*reading)["row"], *c.row);
    EXPECT_EQ((*reading)["method"], "split_hue_local_progress");
  }
  // A readable strip is given unchanged; a strip cut off by the frame gives none.
  cv::Mat plain = shore();
  draw_run(plain, at);
  EXPECT_EQ(vision::local_progress(plain, at.x, at.y), vision::read_progress(plain, at.x, at.y));
  EXPECT_FALSE(vision::local_progress(plain, at.x, plain.rows + 6));
}

TEST(AnchorRecovery, RowsTriedPerMarker) {
  Recorder recorder;
  recorder.answer = [](const cv::Mat&, int, int) { return core::Json::object(); };
  struct Case {
    const char* name;
    int top, height;  // the stem; centroid row top + (height - 1) / 2
    int proposed;     // the row it proposes
    int previous_y;
    std::vector<int> rows;  // rows the detector is called with
  } cases[] = {
      {"cy + 35 = 120.5 proposes 120", 81, 10, 120, 120, {120, 117, 123}},
      {"cy + 35 = 121.5 proposes 122", 82, 10, 122, 120, {122, 119, 125}},
      {"row 64 skipped", 28, 9, 67, 70, {67, 70}},
      {"row 65 tried", 28, 10, 68, 70, {68, 65, 71}},
      {"row H skipped", 1038, 9, 1077, 1070, {1077, 1074}},
      {"proposed row 32 away is taken", 81, 10, 120, 152, {120, 117, 123}},
      {"proposed row 33 away is not", 81, 10, 120, 153, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cv::Mat frame = shore();
    draw_thin_stem(frame, 600, c.top, c.height);
    // One run serves every candidate row: its rows lie inside each of their strips.
    draw_run(frame, {600, c.proposed});
    recorder.calls.clear();
    const auto result = vision::recover_at(frame, 600, c.previous_y, 0.2, recorder.detector());
    std::vector<int> rows;
    for (const cv::Point& p : recorder.calls) rows.push_back(p.y);
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(result.detail["fits"], static_cast<int>(c.rows.size()));
    EXPECT_EQ(result.detail["marker_candidates"], c.rows.empty() ? 0 : 1);
  }
}

TEST(AnchorRecovery, OnlyTheFirstTwoMarkersAreTried) {
  // Three stems with icons proposing rows 700, 703 and 720 around the previous row 700: the second
  // repeats rows of the first (not tried or counted again), the third is counted but never tried.
  cv::Mat frame = shore();
  draw_stem(frame, {500, 700});
  draw_stem(frame, {540, 703});
  draw_stem(frame, {580, 720});
  cv::rectangle(frame, cv::Rect(500 - 50, 685, 30, 5), bgr_of_hue(60), cv::FILLED);  // in every strip
  Recorder recorder;
  recorder.answer = [](const cv::Mat&, int, int) { return core::Json::object(); };
  const auto result = vision::recover_at(frame, 500, 700, 0.2, recorder.detector());
  std::vector<int> rows;
  for (const cv::Point& p : recorder.calls) rows.push_back(p.y);
  EXPECT_EQ(rows, (std::vector<int>{700, 697, 703, 706}));
  EXPECT_EQ(result.detail,
            (core::Json{{"reason", "recent_geometry_not_confirmed"}, {"fits", 4}, {"marker_candidates", 3}}));
}

TEST(AnchorRecovery, ReadingTests) {
  const cv::Point anchor{600, 800};
  struct Case {
    const char* name;
    bool icon;
    double age;
    core::Json reading;
    bool accepted;
  };
  const double stem_x = anchor.x + 100.5;
  auto with = [&](const char* key, core::Json value) {
    core::Json r = reading_for(stem_x, anchor.x);
    r[key] = std::move(value);
    return r;
  };
  auto without = [&](const char* key) {
    core::Json r = reading_for(stem_x, anchor.x);
    r.erase(key);
    return r;
  };
  const std::vector<Case> cases{
      {"icon, any age in the window", true, 1.5, reading_for(stem_x, anchor.x), true},
      {"fish 4 columns off", true, 0.2, reading_for(stem_x, anchor.x, 4.0), true},
      {"fish 5 columns off", true, 0.2, reading_for(stem_x, anchor.x, -5.0), false},
      {"bar score 18", true, 0.2, with("bar_score", 18.0), true},
      {"bar score 17.9", true, 0.2, with("bar_score", 17.9), false},
      {"bar score missing", true, 0.2, without("bar_score"), false},
      {"colour inconsistent", true, 0.2, with("bar_color_consistent", false), false},
      {"colour key missing", true, 0.2, without("bar_color_consistent"), true},
      {"empty reading", true, 0.2, core::Json::object(), false},
      {"no icon, age 0.5, paired 1.5", false, 0.5, with("bar_left_edge", 1.5), true},
      {"no icon, older", false, 0.5 + 1.0 / 1024, reading_for(stem_x, anchor.x), false},
      {"no icon, paired 1.49", false, 0.5, with("bar_right_edge", 1.49), false},
      {"no icon, edges missing", false, 0.2, without("bar_left_edge"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cv::Mat frame = shore();
    draw_stem(frame, anchor, c.icon);
    draw_run(frame, anchor);
    Recorder recorder;
    recorder.answer = [&](const cv::Mat&, int, int y) { return y == anchor.y ? c.reading : core::Json::object(); };
    const auto result = vision::recover_at(frame, anchor.x, anchor.y, c.age, recorder.detector());
    EXPECT_EQ(result.found.has_value(), c.accepted) << result.detail.dump();
    if (result.found) {
      EXPECT_EQ((*result.found)["y"], anchor.y);
      EXPECT_EQ((*result.found)["evidence"]["marker"]["icon"], c.icon);
    }
  }
}

// --- HUD location --------------------------------------------------------------------------------

TEST(ReelHudLocation, FindsTheHudAwayFromTheHint) {
  const cv::Point hint = scene::ReelHud{}.anchor;
  for (cv::Point shift : {cv::Point(-300, -200), cv::Point(350, 80), cv::Point(0, 0)}) {
    scene::ReelHud hud;
    hud.anchor = hint + shift;
    const cv::Mat frame = reel_test::painted(hud, 9, reel_test::shore());
    Recorder recorder;
    const auto result = vision::locate_reel_hud(frame, hint.x, hint.y, recorder.detector());
    ASSERT_TRUE(result.found) << shift << result.detail.dump();
    EXPECT_EQ((*result.found)["x"], hud.anchor.x);
    EXPECT_EQ((*result.found)["y"], hud.anchor.y);
    EXPECT_EQ(recorder.calls.back(), hud.anchor);
    EXPECT_EQ(keys(*result.found), (std::vector<std::string>{"x", "y", "info"}));
    core::Json expected = vision::detect_reel(frame, hud.anchor.x, hud.anchor.y);
    expected["acquisition"] = "hud_geometry_without_text";
    EXPECT_EQ((*result.found)["info"], expected);
    EXPECT_EQ(result.detail, (core::Json{{"reason", "hud_geometry_verified"},
                                         {"stems", 1},
                                         {"fits", static_cast<int>(recorder.calls.size())}}));
  }
}

TEST(ReelHudLocation, SearchWindowAtTheFrameEdges) {
  const cv::Mat frame = shore();
  struct Case {
    double x, y;
    bool outside;
  } cases[] = {{-501, 500, true}, {-500, 500, false}, {900, -201, true},   {900, -200, false},
               {900, 1346, true}, {900, 1345, false}, {-500.9, 500, false}};
  for (const Case& c : cases) {
    Recorder recorder;
    const auto result = vision::locate_reel_hud(frame, c.x, c.y, recorder.detector());
    EXPECT_FALSE(result.found);
    EXPECT_TRUE(recorder.calls.empty());
    if (c.outside) EXPECT_EQ(result.detail, core::Json({{"reason", "hud_search_outside_frame"}})) << c.x << "," << c.y;
    else
      EXPECT_EQ(result.detail, (core::Json{{"reason", "hud_geometry_not_found"}, {"stems", 0}, {"fits", 0}}))
          << c.x << "," << c.y;
  }
}

TEST(ReelHudLocation, StemsAndCandidateColumns) {
  const cv::Point hint{900, 700};
  Recorder recorder;
  recorder.answer = [](const cv::Mat&, int, int) { return core::Json::object(); };
  const auto calls_for = [&](const cv::Mat& frame) {
    recorder.calls.clear();
    return vision::locate_reel_hud(frame, hint.x, hint.y, recorder.detector());
  };

  {  // A stem without an icon is no stem.
    cv::Mat frame = shore();
    draw_stem(frame, hint, false);
    draw_run(frame, hint);
    EXPECT_EQ(calls_for(frame).detail["stems"], 0);
    EXPECT_TRUE(recorder.calls.empty());
  }
  {  // No segment below the stem: the hint's own column is tried.
    cv::Mat frame = shore();
    draw_stem(frame, hint + cv::Point(20, 0));
    calls_for(frame);
    EXPECT_EQ(recorder.calls, std::vector<cv::Point>{hint});
  }
  {  // Two segments with one left column are one candidate; equal distances take the smaller
     // column first; at most two columns.
    cv::Mat frame = shore();
    draw_stem(frame, hint);
    for (auto [column, row] : {std::pair{hint.x - 20, 12}, std::pair{hint.x - 20, 20}, std::pair{hint.x + 20, 16},
                               std::pair{hint.x + 60, 24}}) {
      cv::rectangle(frame, cv::Rect(column - 50, hint.y - 35 + row, 30, 3), bgr_of_hue(60), cv::FILLED);
    }
    const auto result = calls_for(frame);
    EXPECT_EQ(recorder.calls, (std::vector<cv::Point>{{hint.x - 20, hint.y}, {hint.x + 20, hint.y}}));
    EXPECT_EQ(result.detail, (core::Json{{"reason", "hud_geometry_not_found"}, {"stems", 1}, {"fits", 2}}));
  }
  {  // Five stems: all counted, the three nearest (by their anchor points) tried.
    cv::Mat frame = shore();
    const std::vector<cv::Point> anchors{{hint.x + 200, hint.y},
                                         {hint.x - 40, hint.y},
                                         {hint.x + 100, hint.y + 100},
                                         {hint.x, hint.y - 100},
                                         {hint.x + 10, hint.y}};
    for (const cv::Point& a : anchors) draw_stem(frame, a);
    const auto result = calls_for(frame);
    EXPECT_EQ(result.detail["stems"], 5);
    std::vector<int> rows;
    for (const cv::Point& p : recorder.calls) rows.push_back(p.y);
    EXPECT_EQ(rows, (std::vector<int>{hint.y, hint.y, hint.y - 100}));
  }
  {  // A stem whose anchor row would be the frame height leads to no call.
    cv::Mat frame = shore();
    draw_stem(frame, {hint.x, frame.rows});
    const auto result = vision::locate_reel_hud(frame, hint.x, frame.rows - 100, recorder.detector());
    EXPECT_EQ(result.detail, (core::Json{{"reason", "hud_geometry_not_found"}, {"stems", 1}, {"fits", 0}}));
  }
}

TEST(ReelHudLocation, AnchorRowRoundsHalfToEven) {
  Recorder recorder;
  recorder.answer = [](const cv::Mat&, int, int) { return core::Json::object(); };
  for (auto [top, row] : {std::pair{36, 76}, std::pair{37, 76}, std::pair{38, 78}}) {
    cv::Mat frame = shore();
    draw_thin_stem(frame, 600, top);  // centroid rows 40.5, 41.5, 42.5
    recorder.calls.clear();
    vision::locate_reel_hud(frame, 600, 100, recorder.detector());
    ASSERT_EQ(recorder.calls.size(), 1u) << top;
    EXPECT_EQ(recorder.calls[0].y, row) << top;
  }
}

TEST(ReelHudLocation, ReadingTests) {
  const cv::Point anchor{800, 600};
  const double stem_x = anchor.x + 100.5;
  struct Case {
    const char* name;
    core::Json reading;
    bool accepted;
  };
  auto edited = [&](const char* key, std::optional<core::Json> value) {
    core::Json r = reading_for(stem_x, anchor.x);
    if (value) r[key] = *value;
    else r.erase(key);
    return r;
  };
  const std::vector<Case> cases{
      {"fish 4 columns off", reading_for(stem_x, anchor.x, -4.0), true},
      {"fish 5 columns off", reading_for(stem_x, anchor.x, 5.0), false},
      {"bar score 18", edited("bar_score", 18), true},
      {"bar score 17.9", edited("bar_score", 17.9), false},
      {"bar score missing", edited("bar_score", std::nullopt), false},
      {"colour key missing", edited("bar_color_consistent", std::nullopt), true},
      {"colour inconsistent", edited("bar_color_consistent", false), false},
      {"null reading", core::Json(), false},
  };
  cv::Mat frame = shore();
  draw_stem(frame, anchor);
  draw_run(frame, anchor);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder recorder;
    recorder.answer = [&](const cv::Mat&, int, int) { return c.reading; };
    const auto result = vision::locate_reel_hud(frame, anchor.x, anchor.y, recorder.detector());
    EXPECT_EQ(result.found.has_value(), c.accepted);
    EXPECT_EQ(result.detail["fits"], 1);
  }
  // An "acquisition" already in the reading keeps its place and takes the new value.
  Recorder recorder;
  core::Json own = reading_for(stem_x, anchor.x);
  own["acquisition"] = "elsewhere";
  own["after"] = 1;
  recorder.answer = [&](const cv::Mat&, int, int) { return own; };
  const auto result = vision::locate_reel_hud(frame, anchor.x, anchor.y, recorder.detector());
  ASSERT_TRUE(result.found);
  const core::Json& info = (*result.found)["info"];
  EXPECT_EQ(info["acquisition"], "hud_geometry_without_text");
  EXPECT_EQ(keys(info).back(), "after");
  EXPECT_EQ(own["acquisition"], "elsewhere");
}

}  // namespace
