// A scripted engine feeds ten seconds of synthetic frames at 60 per second through the installed
// (sealed) writers; the test decryptor then opens every file of the session folder.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "reports/diagnostics_files.h"
#include "reports/sealed_writers.h"
#include "reports_test_env.h"
#include "vision/detection.h"

namespace reports {
namespace {

using core::Json;
using reports_test::json_lines;
using reports_test::TempDir;
using reports_test::WriterSetup;
namespace fs = std::filesystem;

struct FakeRun {
  const double start = 100.0;
  const double fps = 60.0;
  cv::Mat frame{1080, 1920, CV_8UC3, cv::Scalar(60, 50, 40)};
  Json cfg{{"max_frame_age_seconds", 0.1}, {"auto_cast", true}, {"item", "Карась"}};

  static vision::Detection detect(double t) {
    if (t < 2.0)
      return vision::Detection("cast", 0.8, 940, 520,
                               Json{{"aim_color", t < 1.0 ? "red" : "white"}, {"cast_ready", t >= 1.0}});
    if (t < 3.0)
      return vision::Detection("cast_power", 0.7, 900, 500, Json{{"green_ring", t > 2.5}, {"green_sectors", 3}});
    if (t < 5.0) return vision::Detection("hook", 0.9, 860, 610, Json{{"peaks", Json::array({int(t * 10) % 7})}});
    if (t < 9.0)
      return vision::Detection(
          "reel", 0.85, 700, 900,
          Json{{"fish", 400 + int(t * 20) % 50}, {"bar", 410.5}, {"error", -3.5}, {"bar_score", 0.8}});
    return vision::Detection("unknown", 0.1, 0, 0, Json{{"candidate", "reel"}, {"reason", "low_score"}});
  }

  void play(RunWriters& run) {
    FishingReport& report = *run.report;
    CycleDiagnostics& diagnostics = *run.diagnostics;
    ControlView ctrl;
    ctrl.cfg = &cfg;
    Json steering{{"method", "pulse_density_pd"}};
    ctrl.reel_control_details = &steering;
    cv::Mat dialog(130, 600, CV_8UC3, cv::Scalar(200, 200, 200));
    bool cast_sent = false, hook_sent = false, result_sent = false;
    for (int i = 0; i < 10 * 60; ++i) {
      const double t = i / fps;
      const double now = start + t;
      cv::rectangle(frame, cv::Rect(i % 1800, 500, 100, 40), cv::Scalar(i % 255, 100, 200), cv::FILLED);
      vision::Detection d = detect(t);
      std::string action = "release";
      if (d.phase == "cast" && t >= 1.5 && !cast_sent) {
        cast_sent = true;
        action = "cast_click";
        diagnostics.emit("cast_input", Json{{"sent", true}, {"phase", "cast"}, {"score", d.score}, {"green", d.info}});
        diagnostics.snapshot("cast_input", &frame, &d, now, true, now - 0.012);
      }
      Json hook{{"mode", "peak"}, {"track_id", int(t * 2)}, {"reason", "waiting_for_peak_window"}};
      if (d.phase == "hook" && t >= 4.0 && !hook_sent) {
        hook_sent = true;
        action = "hook_click";
        Json details{{"position", 0.42},  {"shade_kind", "dark"}, {"click_late_ms", 0.5},
                     {"wheel_pulses", 0}, {"click_pulses", 1},    {"click_hold_ms", 80.0}};
        report.attempt(now, details, d.info);
        long long id = report.next_id() - 1;
        diagnostics.hook_sent(now, id);
        diagnostics.emit("hook_input", Json{{"sent", true}, {"attempt_id", id}, {"details", details}});
        diagnostics.snapshot("hook_click", &frame, &d, now, true, now - 0.01, id);
      }
      ctrl.fish_v = t;
      diagnostics.observe(d, now, 0.01, 0.02 + (i % 3 == 0 ? 0.2 : 0.0), action, hook, ctrl, d.phase == "reel",
                          d.phase == "hook" && i % 3 != 2, &frame, &d);
      report.observe(d.phase, d.phase == "reel" && !d.info.empty(), now);
      if (d.phase == "reel") {
        Json observation{{"current", t - 5.0}, {"maximum", 10.0}, {"locked", t > 8.0}};
        LineLockView line{3.0, "waiting", nullptr, std::nullopt};
        diagnostics.line_read(observation, line, now, true, false);
      }
      if (t >= 9.0 && !result_sent) {
        result_sent = true;
        diagnostics.result_snapshot(dialog, now, now - 0.01);
        report.result_selected("keep");
        diagnostics.emit("result_input", Json{{"action", "keep"}, {"point", Json::array({1000, 820})}, {"sent", true}});
      }
      if (i % 300 == 299)
        report.performance(Json{{"reader_fps", fps}, {"dropped_ui_snapshots", diagnostics.dropped_images()}});
    }
    diagnostics.emit("input_state", Json{{"state", "stopped"}, {"source", "hotkey"}});
    close_run_writers(run, start + 10.0);
  }
};

TEST(FakeEngine, TenSecondsOfFramesGiveACompleteSealedSession) {
  TempDir data;
  WriterSetup setup(true);
  const WriterFactories engine =
      sealed_writers(Json{{"diagnostics_key", setup.reader.public_key_b64url()}}, setup.logger, setup.env);
  FakeRun fake;
  RunWriters run = open_run_writers(engine, fake.cfg, "0.18.4", data.path(), setup.logger);
  const fs::path session = run.report->path();
  fake.play(run);
  EXPECT_EQ(run.report->error(), "");
  EXPECT_EQ(run.diagnostics->error(), "");

  for (const auto& entry : fs::recursive_directory_iterator(session)) {
    if (entry.is_directory()) {
      EXPECT_EQ(entry.path(), session / "ui");
      continue;
    }
    EXPECT_EQ(entry.path().extension(), ".qvr") << entry.path();
  }

  std::vector<std::string> kinds;
  for (const Json& e : json_lines(setup.content(session / "events.jsonl")))
    kinds.push_back(e["event"].get<std::string>());
  EXPECT_EQ(kinds, (std::vector<std::string>{"session", "click_sent", "performance", "reel_transition",
                                             "attempt_result", "result_button_clicked", "performance", "session_end"}));
  std::string attempts = setup.content(session / "attempts.csv");
  EXPECT_EQ(std::count(attempts.begin(), attempts.end(), '\n'), 2);
  EXPECT_NE(attempts.find("\r\n1,2024-05-01T07:08:09.123+00:00,reel_observed,"), std::string::npos);
  EXPECT_NE(setup.content(session / "summary.md").find("Отправлено кликов: 1\n"), std::string::npos);

  std::vector<Json> records = json_lines(setup.content(session / "diagnostics.jsonl"));
  ASSERT_GT(records.size(), 100u);
  EXPECT_EQ(records.front()["event"], "diagnostics_session");
  EXPECT_EQ(records.front()["config"]["item"], "Карась");
  EXPECT_EQ(records.back()["event"], "diagnostics_end");
  std::string timeline = setup.content(session / "timeline.csv");
  EXPECT_EQ(static_cast<std::size_t>(std::count(timeline.begin(), timeline.end(), '\n')), records.size() + 1);
  EXPECT_EQ(setup.content(session / README_NAME), readme_text());

  int snapshots = 0;
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i]["sequence"], static_cast<long long>(i + 1));
    if (records[i]["event"] != "ui_snapshot") continue;
    ++snapshots;
    std::string jpeg = setup.content(session / records[i]["file"].get<std::string>());
    cv::Mat image = cv::imdecode(std::vector<unsigned char>(jpeg.begin(), jpeg.end()), cv::IMREAD_COLOR);
    const Json& box = records[i]["crop_box"];
    EXPECT_EQ(image.cols, box[2].get<int>() - box[0].get<int>()) << records[i]["file"];
    EXPECT_EQ(image.rows, box[3].get<int>() - box[1].get<int>()) << records[i]["file"];
  }
  EXPECT_GT(snapshots, 10);
  std::string summary = setup.content(session / "diagnostic_summary.md");
  for (const char* line : {"Кликов заброса отправлено: 1\n", "Подсечек отправлено: 1\n",
                           "Кнопок результата нажато: 1\n", "\"duplicate_visual_frame\": ", "\"stale_visual_frame\": "})
    EXPECT_NE(summary.find(line), std::string::npos) << line;
}

}  // namespace
}  // namespace reports
