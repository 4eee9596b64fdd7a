#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "core/errors.h"
#include "reports/cycle_diagnostics.h"
#include "reports_test_env.h"
#include "vision/detection.h"

namespace reports {
namespace {

using core::Json;
using reports_test::json_lines;
using reports_test::TempDir;
using reports_test::WriterSetup;

// The text of a record from "event" on (the time stamp and sequence left out).
std::string tail(const Json& record) {
  std::string text = core::dumps(record);
  return text.substr(text.find("\"event\""));
}

class Observation : public ::testing::Test {
 protected:
  Observation() : setup(false), frame(1080, 1920, CV_8UC3, cv::Scalar(0, 0, 0)) {
    recorder =
        std::make_unique<CycleDiagnostics>(dir.path(), Json::object(), "0.18.4", DEFAULT_IMAGE_BUDGET_BYTES, setup.env);
    ctrl.cfg = &cfg;
  }
  void observe(const vision::Detection& d, double now, std::string_view action = "release",
               const Json& hook = Json::object(), bool duplicate = false, double motion_age = 0.03,
               const cv::Mat* picture = nullptr, const Json* vision_diagnostic = nullptr) {
    recorder->observe(d, now, 0.016667, motion_age, action, hook, ctrl, false, duplicate, picture, &d, nullptr,
                      vision_diagnostic);
  }
  std::vector<Json> finish(const std::string& kind) {
    recorder->close();
    std::vector<Json> out;
    for (const Json& r : json_lines(setup.content(dir.path() / "diagnostics.jsonl")))
      if (r["event"] == kind) out.push_back(r);
    return out;
  }
  static std::vector<std::string> reasons(const std::vector<Json>& records) {
    std::vector<std::string> out;
    for (const Json& r : records) out.push_back(r["reason"].get<std::string>());
    return out;
  }

  TempDir dir;
  WriterSetup setup;
  cv::Mat frame;
  Json cfg{{"max_frame_age_seconds", 0.1}, {"auto_cast", true}};
  ControlView ctrl;
  std::unique_ptr<CycleDiagnostics> recorder;
};

TEST_F(Observation, HookScanRecordMergesTheTimersExplanation) {
  vision::Detection d("hook", 0.123456, 900, 480,
                      Json{{"peaks", Json::array({Json::array({1, 2})})}, {"needle_center", Json::array({900, 500})}});
  Json hook{{"mode", "peak"},
            {"action", "hold"},
            {"track_id", 3},
            {"frame_age_ms", 12.5},
            {"reason", "waiting_for_peak_window"}};
  observe(d, 1.0, "hook_plan", hook);
  std::vector<Json> records = finish("hook_scan");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(
      tail(records[0]),
      "\"event\": \"hook_scan\", \"monotonic\": 1.0, \"phase\": \"hook\", \"score\": 0.1235, \"action\": \"hold\", "
      "\"capture_age_ms\": 16.667, \"motion_age_ms\": 30.0, \"duplicate_wave\": false, \"mouse_held\": false, "
      "\"mode\": \"peak\", \"track_id\": 3, \"frame_age_ms\": 12.5, \"reason\": \"waiting_for_peak_window\", "
      "\"peaks\": [[1, 2]], \"needle_center\": [900, 500]}");
}

TEST_F(Observation, HookReasonOfRepeatedWaveAndRateLimit) {
  vision::Detection d("hook", 0.9, 900, 480);
  Json hook{{"track_id", 1}, {"reason", "waiting_for_peak_window"}};
  observe(d, 1.0, "hold", hook, true, 0.05);
  observe(d, 2.0, "hold", hook, true, 0.3);
  observe(d, 3.0, "hold", hook, false);
  observe(d, 3.1, "hold", hook, false);  // same reason and track within 0.2 s
  Json other{{"track_id", 2}, {"reason", "waiting_for_peak_window"}};
  observe(d, 3.15, "hold", other, false);  // a new track passes at once
  std::vector<Json> records = finish("hook_scan");
  EXPECT_EQ(reasons(records), (std::vector<std::string>{"duplicate_visual_frame", "stale_visual_frame",
                                                        "waiting_for_peak_window", "waiting_for_peak_window"}));
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[3]["track_id"], 2);
  EXPECT_EQ(records[3]["peaks"], Json::array());
  EXPECT_TRUE(records[3]["needle_center"].is_null());
}

TEST_F(Observation, CastReasonTable) {
  struct Case {
    const char* phase;
    bool auto_cast;
    const char* action;
    Json info;
    bool clicked;
    const char* reason;
  };
  const Case cases[] = {
      {"cast_power", false, "cast_click", Json::object(), false, "cast_selected"},
      {"cast", false, "cast_click", Json::object(), false, "auto_cast_disabled"},
      {"cast", true, "release", Json{{"aim_color", "red"}, {"cast_ready", true}}, false, "red_aim_blocks_cast"},
      {"cast", true, "release", Json{{"candidate", "cast"}}, false, "waiting_for_white_aim"},
      {"cast", true, "release", Json{{"aim_color", "white"}, {"cast_ready", true}}, true, "cast_already_clicked"},
      {"cast", true, "release", Json{{"aim_color", "white"}, {"cast_ready", true}}, false, "confirming_white_aim"},
      {"cast_power", true, "release", Json{{"green_ring", true}}, true, "cast_already_clicked"},
      {"cast_power", true, "release", Json::object(), false, "waiting_for_green_ring"},
      {"cast_power", false, "release", Json::object(), false, "auto_cast_disabled"},
  };
  double now = 0.0;
  for (const Case& c : cases) {
    cfg["auto_cast"] = c.auto_cast;
    ctrl.cast_power_clicked = c.clicked;
    ctrl.cast_ready_clicked = c.clicked;
    observe(vision::Detection(c.phase, 0.5, 960, 540, c.info), now += 1.0, c.action);
  }
  std::vector<Json> records = finish("cast_scan");
  std::vector<std::string> expected;
  for (const Case& c : cases) expected.push_back(c.reason);
  EXPECT_EQ(reasons(records), expected);
  EXPECT_EQ(records[3]["aim_color"], "unknown");
  EXPECT_EQ(records[3]["cast_ready"], false);
}

TEST_F(Observation, CastRecordsCarryTheControllerState) {
  ctrl.cast_dark_since = 4.5;
  ctrl.last_cast = 2.0;
  ctrl.phase_since = 3.0;
  observe(vision::Detection("cast_power", 0.5, 960, 540, Json{{"green_ring", 1}, {"green_sectors", 5}}), 5.0);
  observe(vision::Detection("cast", 0.5, 960, 540, Json{{"aim_color", "white"}}), 6.0);
  std::vector<Json> records = finish("cast_scan");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(tail(records[0]),
            "\"event\": \"cast_scan\", \"monotonic\": 5.0, \"phase\": \"cast_power\", \"score\": 0.5, \"action\": "
            "\"release\", \"capture_age_ms\": 16.667, \"motion_age_ms\": 30.0, \"duplicate_wave\": false, "
            "\"mouse_held\": false, \"green_ring\": true, \"green_sectors\": 5, \"circle\": {\"green_ring\": 1, "
            "\"green_sectors\": 5}, \"cast_power_clicked\": false, \"auto_cast\": true, \"green_off_since\": 4.5, "
            "\"seconds_since_last_cast\": 3.0, \"reason\": \"waiting_for_green_ring\"}");
  EXPECT_EQ(tail(records[1]),
            "\"event\": \"cast_scan\", \"monotonic\": 6.0, \"phase\": \"cast\", \"score\": 0.5, \"action\": "
            "\"release\", \"capture_age_ms\": 16.667, \"motion_age_ms\": 30.0, \"duplicate_wave\": false, "
            "\"mouse_held\": false, \"auto_cast\": true, \"seconds_in_phase\": 3.0, \"seconds_since_last_cast\": 4.0, "
            "\"aim_color\": \"white\", \"cast_ready\": false, \"cast_ready_clicked\": false, \"circle\": "
            "{\"aim_color\": \"white\"}, \"reason\": \"waiting_for_white_aim\"}");
}

TEST_F(Observation, ReelRecords) {
  Json steering{{"method", "pulse_density_pd"}};
  ctrl.fish_v = 1.5;
  observe(vision::Detection("reel", 0.8, 700, 900), 1.0, "release");
  ctrl.reel_control_details = &steering;
  Json info{{"fish", 410}, {"bar", 406.5}, {"error", 3.5}, {"bar_score", 0.7}};
  observe(vision::Detection("reel", 0.8, 700, 900, info), 1.05, "hold");
  observe(vision::Detection("reel", 0.8, 700, 900, info), 1.1, "hold");  // same key within 0.1 s
  observe(vision::Detection("reel", 0.8, 700, 900, info), 1.2, "hold");  // period elapsed
  std::vector<Json> records = finish("reel_control");
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(tail(records[0]),
            "\"event\": \"reel_control\", \"monotonic\": 1.0, \"phase\": \"reel\", \"score\": 0.8, \"action\": "
            "\"release\", \"capture_age_ms\": 16.667, \"motion_age_ms\": 30.0, \"duplicate_wave\": false, "
            "\"mouse_held\": false, \"fish\": null, \"bar\": null, \"error\": null, \"bar_score\": null, "
            "\"fish_velocity\": 1.5, \"bar_velocity\": 0.0, \"vision\": {}, \"vision_detail\": null, \"steering\": {}, "
            "\"reason\": \"fish_or_bar_not_recognized\"}");
  EXPECT_EQ(records[1]["reason"], "valid_reel_geometry");
  EXPECT_EQ(records[1]["error"], 3.5);
  EXPECT_EQ(records[1]["steering"], steering);
}

TEST_F(Observation, UnknownPhaseAndHudSearch) {
  Json empty = Json::object();
  observe(vision::Detection("unknown", 0.2, 0, 0), 1.0, "release", Json::object(), false, 0.03, &frame, &empty);
  Json diagnostic{{"search_scope", "full"}, {"score", 0.5}, {"reason", "no_match"}};
  vision::Detection d("unknown", 0.123456, 0, 0, Json{{"candidate", "hook"}});
  observe(d, 2.0, "release", Json::object(), false, 0.03, nullptr, &diagnostic);
  recorder->close();
  std::vector<Json> records = json_lines(setup.content(dir.path() / "diagnostics.jsonl"));
  std::vector<std::string> kinds;
  for (const Json& r : records) kinds.push_back(r["event"].get<std::string>());
  EXPECT_EQ(kinds, (std::vector<std::string>{"diagnostics_session", "phase", "recognition", "ui_snapshot", "hud_search",
                                             "phase", "recognition", "diagnostics_end"}));
  EXPECT_EQ(records[2]["reason"], "phase_unknown");
  EXPECT_EQ(records[3]["label"], "unknown");
  EXPECT_EQ(tail(records[4]),
            "\"event\": \"hud_search\", \"monotonic\": 2.0, \"search_scope\": \"full\", \"score\": 0.123456, "
            "\"reason\": \"no_match\", \"phase\": \"unknown\"}");
  EXPECT_EQ(tail(records[5]),
            "\"event\": \"phase\", \"monotonic\": 2.0, \"phase\": \"unknown\", \"score\": 0.1235, \"candidate\": "
            "\"hook\", \"recognition_reason\": null, \"anchor\": [0, 0]}");
}

TEST_F(Observation, LineReadReasonTable) {
  struct Case {
    Json observation;
    double target;
    bool fresh;
    bool requested;
    std::optional<double> sent_at;
    const char* reason;
  };
  const Json open_line{{"current", 3.1}, {"maximum", 5.0}, {"locked", false}};
  const Case cases[] = {
      {nullptr, 3.0, false, false, std::nullopt, "line_ocr_not_recognized"},
      {open_line, 3.0, false, false, std::nullopt, "stale_line_frame"},
      {Json{{"current", 3.0}, {"maximum", 5.0}, {"locked", true}}, 3.0, true, true, std::nullopt,
       "line_already_locked"},
      {open_line, 3.0, true, true, std::nullopt, "r_selected"},
      {Json{{"current", 1.0}, {"maximum", 2.9}, {"locked", false}}, 3.0, true, false, std::nullopt,
       "target_exceeds_maximum"},
      {Json{{"current", 3.2}, {"maximum", 5.0}, {"locked", false}}, 3.0, true, false, std::nullopt,
       "target_already_passed"},
      {open_line, 3.0, true, false, 7.5, "r_sent_waiting_for_lock_confirmation"},
      {open_line, 3.0, true, false, std::nullopt, "waiting_for_target_length"},
  };
  double now = 0.0;
  for (const Case& c : cases) {
    LineLockView line{c.target, "msg", nullptr, c.sent_at};
    recorder->line_read(c.observation, line, now += 1.0, c.fresh, c.requested);
  }
  std::vector<Json> records = finish("line_read");
  std::vector<std::string> expected;
  for (const Case& c : cases) expected.push_back(c.reason);
  EXPECT_EQ(reasons(records), expected);
  EXPECT_EQ(tail(records[6]),
            "\"event\": \"line_read\", \"monotonic\": 7.0, \"observation\": {\"current\": 3.1, \"maximum\": 5.0, "
            "\"locked\": false}, \"target\": 3.0, \"fresh\": true, \"requested\": false, \"reason\": "
            "\"r_sent_waiting_for_lock_confirmation\", \"message\": \"msg\", \"previous\": null, \"r_sent_at\": 7.5, "
            "\"vision_detail\": null}");
}

TEST_F(Observation, LineReadKeyHoldsTheLockState) {
  LineLockView line{3.0, "", nullptr, std::nullopt};
  const Json unlocked{{"current", 1.0}, {"maximum", 5.0}, {"locked", false}};
  const Json unknown{{"current", 1.0}, {"maximum", 5.0}};
  recorder->line_read(unlocked, line, 1.0, true, false);
  recorder->line_read(unlocked, line, 1.1, true, false);  // same key within 0.2 s
  recorder->line_read(unknown, line, 1.15, true, false);  // "locked" now absent: a new key
  recorder->line_read(nullptr, line, 1.16, false, false);
  EXPECT_EQ(finish("line_read").size(), 3u);
}

TEST_F(Observation, MissingInputsReachTheEngine) {
  vision::Detection hook_frame("hook", 0.9, 1, 1);
  EXPECT_THROW(observe(hook_frame, 1.0, "hold", Json::array()), core::CodedError);
  cfg.erase("max_frame_age_seconds");
  EXPECT_THROW(observe(hook_frame, 2.0, "hold", Json::object(), true), core::CodedError);
  cfg.erase("auto_cast");
  EXPECT_THROW(observe(vision::Detection("cast", 0.9, 1, 1), 3.0), core::CodedError);
  LineLockView line{3.0, "", nullptr, std::nullopt};
  EXPECT_THROW(recorder->line_read(Json{{"current", 1.0}}, line, 4.0, true, false), core::CodedError);
}

}  // namespace
}  // namespace reports
