#include "reports/cycle_diagnostics.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "reports_test_env.h"
#include "vision/detection.h"

namespace reports {
namespace {

using core::Json;
using reports_test::json_lines;
using reports_test::TempDir;
using reports_test::WriterSetup;
namespace fs = std::filesystem;

class Recorder : public ::testing::Test {
 protected:
  Recorder() : setup(false), frame(1080, 1920, CV_8UC3, cv::Scalar(10, 20, 30)) {}
  void start(std::int64_t budget = DEFAULT_IMAGE_BUDGET_BYTES) {
    recorder = std::make_unique<CycleDiagnostics>(dir.path(), Json{{"auto_cast", true}}, "0.18.4", budget, setup.env);
  }
  // Closes the recorder and gives every written record.
  std::vector<Json> finish() {
    recorder->close();
    return json_lines(setup.content(dir.path() / "diagnostics.jsonl"));
  }
  static std::vector<Json> of_kind(const std::vector<Json>& records, const std::string& kind) {
    std::vector<Json> out;
    for (const Json& r : records)
      if (r["event"] == kind) out.push_back(r);
    return out;
  }

  TempDir dir;
  WriterSetup setup;
  cv::Mat frame;
  std::unique_ptr<CycleDiagnostics> recorder;
};

TEST_F(Recorder, SessionRecordFirstEndRecordLast) {
  start();
  recorder->hook_sent(5.0, 3);
  recorder->hook_sent(6.0, 4);
  recorder->capture_followups(nullptr, nullptr, 6.2, std::nullopt);  // takes five of the eight
  std::vector<Json> records = finish();
  ASSERT_GE(records.size(), 2u);
  EXPECT_EQ(core::dumps(records.front()),
            std::string("{\"time_utc\": \"") + reports_test::kStamp +
                "\", \"sequence\": 1, \"event\": \"diagnostics_session\", \"version\": \"0.18.4\", \"config\": "
                "{\"auto_cast\": true}, \"image_budget_bytes\": 536870912, \"note\": \"Fishing UI only. A sent click "
                "or result button is not proof of server fish award.\"}");
  const Json& end = records.back();
  EXPECT_EQ(end["event"], "diagnostics_end");
  EXPECT_EQ(end["dropped_snapshots"], 0);
  EXPECT_EQ(end["cancelled_followups"], 3);
  for (std::size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i]["sequence"], static_cast<long long>(i + 1));
}

TEST_F(Recorder, SampleLimitsPerKindAndLetsChangedKeysThrough) {
  start();
  for (double t : {0.0, 0.1, 0.3}) recorder->sample("steady", "A", t, Json{{"v", t}}, 0.25);
  const std::pair<const char*, double> keyed[] = {{"A", 0.0}, {"B", 0.05}, {"A", 0.1}};
  for (const auto& [key, t] : keyed) recorder->sample("changing", key, t, Json::object(), 0.25);
  recorder->sample("pair", Json::array({"r", nullptr}), 1.0, Json::object(), 0.2);
  recorder->sample("pair", Json::array({"r", nullptr}), 1.1, Json::object(), 0.2);
  std::vector<Json> records = finish();

  std::vector<Json> steady = of_kind(records, "steady");
  ASSERT_EQ(steady.size(), 2u);
  EXPECT_EQ(steady[1]["monotonic"], 0.3);
  EXPECT_EQ(core::dumps(steady[0]).substr(core::dumps(steady[0]).find("\"event\"")),
            "\"event\": \"steady\", \"monotonic\": 0.0, \"v\": 0.0}");
  EXPECT_EQ(of_kind(records, "changing").size(), 3u);
  EXPECT_EQ(of_kind(records, "pair").size(), 1u);
}

TEST_F(Recorder, SnapshotSpacingAndForcedRequests) {
  start();
  vision::Detection spot("reel", 0.9, 500, 500);
  recorder->snapshot("reel", &frame, &spot, 1.0);
  recorder->snapshot("reel", &frame, &spot, 1.4);  // too soon
  recorder->snapshot("reel", &frame, &spot, 1.5);
  recorder->snapshot("reel", &frame, &spot, 1.6, true);  // forced
  recorder->snapshot("reel", &frame, &spot, 2.0);        // 0.4 s after the forced one
  recorder->snapshot("hook", &frame, &spot, 3.0);
  recorder->snapshot("hook", &frame, &spot, 3.9);
  recorder->snapshot("cast", &frame, &spot, 4.0);
  recorder->snapshot("cast", &frame, &spot, 5.9);
  recorder->snapshot("reel", nullptr, &spot, 9.0);
  recorder->snapshot("reel", &frame, nullptr, 9.0);
  std::vector<Json> shots = of_kind(finish(), "ui_snapshot");
  std::vector<double> times;
  for (const Json& s : shots) times.push_back(s["monotonic"].get<double>());
  EXPECT_EQ(times, (std::vector<double>{1.0, 1.5, 1.6, 3.0, 4.0}));
}

TEST_F(Recorder, CropBoxesFollowTheSpot) {
  start();
  struct Case {
    const char* label;
    vision::Detection spot;
    Json box;  // null: no snapshot
  };
  const Case cases[] = {
      {"hook", vision::Detection("hook", 0.9, 10, 10), Json::array({0, 0, 410, 105})},
      {"cast", vision::Detection("cast", 0.9, 100, 100), Json::array({20, 0, 1000, 575})},
      {"cast_input", vision::Detection("cast", 0.9, 1700, 900), Json::array({920, 495, 1920, 995})},
      {"cast_power", vision::Detection("cast", 0.9, 1000, 600), Json::array({920, 340, 1400, 695})},
      {"hook", vision::Detection("hook", 0.9, 2000, 500), Json()},
      {"hook", vision::Detection("hook", 0.9, 500, -96), Json()},
  };
  double now = 0.0;
  for (const Case& c : cases) {
    now += 10.0;
    recorder->snapshot(c.label, &frame, &c.spot, now, true, now - 0.01, 7);
  }
  EXPECT_EQ(recorder->dropped_images(), 0);
  std::vector<Json> shots = of_kind(finish(), "ui_snapshot");
  std::vector<Json> boxes;
  for (const Json& s : shots) boxes.push_back(s["crop_box"]);
  std::vector<Json> expected;
  for (const Case& c : cases)
    if (!c.box.is_null()) expected.push_back(c.box);
  EXPECT_EQ(boxes, expected);
  ASSERT_FALSE(shots.empty());
  cv::Mat stored = cv::imread((dir.path() / shots[1]["file"].get<std::string>()).string());
  EXPECT_EQ(stored.cols, 980);
  EXPECT_EQ(stored.rows, 575);
  EXPECT_EQ(core::dumps(shots[0]).substr(core::dumps(shots[0]).find("\"label\"")),
            "\"label\": \"hook\", \"monotonic\": 10.0, \"anchor\": [10, 10], \"crop_box\": [0, 0, 410, 105], "
            "\"capture_monotonic\": 9.99, \"attempt_id\": 7, \"file\": \"ui/00000002_hook.jpg\"}");
}

TEST_F(Recorder, SnapshotIsACopyOfTheFrame) {
  start();
  vision::Detection spot("hook", 0.9, 100, 300);
  recorder->snapshot("hook", &frame, &spot, 1.0, true);
  frame.setTo(cv::Scalar(255, 255, 255));  // the engine reuses its frame buffer
  std::vector<Json> shots = of_kind(finish(), "ui_snapshot");
  ASSERT_EQ(shots.size(), 1u);
  cv::Mat stored = cv::imread((dir.path() / shots[0]["file"].get<std::string>()).string());
  cv::Scalar mean = cv::mean(stored);
  EXPECT_NEAR(mean[0], 10, 3);
  EXPECT_NEAR(mean[2], 30, 3);
}

TEST_F(Recorder, TwentyFifthQueuedSnapshotIsDropped) {
  auto gate = std::make_shared<core::Event>();
  setup.env.view = reports_test::GatedPath::view(gate, std::make_shared<core::Event>());
  start();
  vision::Detection spot("hook", 0.9, 500, 500);
  for (int i = 0; i < SNAPSHOT_SLOTS + 1; ++i) recorder->snapshot("hook", &frame, &spot, i, true);
  EXPECT_EQ(recorder->dropped_images(), 1);
  cv::Mat dialog(130, 600, CV_8UC3, cv::Scalar(1, 2, 3));
  recorder->result_snapshot(dialog, 30.0, 29.9);
  EXPECT_EQ(recorder->dropped_images(), 2);
  gate->set();
  std::vector<Json> records = finish();
  EXPECT_EQ(of_kind(records, "ui_snapshot").size(), static_cast<std::size_t>(SNAPSHOT_SLOTS));
  EXPECT_EQ(records.back()["dropped_snapshots"], 2);
}

TEST_F(Recorder, ResultSnapshotOncePerSecond) {
  start();
  cv::Mat dialog(130, 600, CV_8UC3, cv::Scalar(1, 2, 3));
  recorder->result_snapshot(dialog, 5.0, 4.98);
  recorder->result_snapshot(dialog, 5.9, 5.88);
  recorder->result_snapshot(dialog, 6.0, 5.98);
  std::vector<Json> shots = of_kind(finish(), "ui_snapshot");
  ASSERT_EQ(shots.size(), 2u);
  const std::string text = core::dumps(shots[0]);
  EXPECT_EQ(text.substr(text.find("\"label\"")),
            "\"label\": \"result\", \"monotonic\": 5.0, \"capture_monotonic\": 4.98, \"crop_box\": [700, 755, 1300, "
            "885], \"file\": \"ui/00000002_result.jpg\"}");
}

TEST_F(Recorder, FollowUpTimetableWithLatenessLimit) {
  start();
  vision::Detection spot("hook", 0.9, 800, 600);
  recorder->hook_sent(10.0, 4);
  for (double t : {10.05, 10.12, 10.6, 11.5}) recorder->capture_followups(&frame, &spot, t, t - 0.01);
  recorder->hook_sent(20.0, 5);
  recorder->capture_followups(nullptr, &spot, 20.2, 20.19);  // no frame: taken silently
  recorder->capture_followups(nullptr, &spot, 20.6, 20.59);  // 250 ms one late, 500 ms one in time
  std::vector<std::string> seen;
  for (const Json& r : finish()) {
    if (r["event"] == "ui_snapshot")
      seen.push_back("shot " + r["label"].get<std::string>() + " " + core::dumps(r["monotonic"]) + " " +
                     core::dumps(r["attempt_id"]));
    if (r["event"] == "followup_snapshot_skipped")
      seen.push_back("skip " + r["label"].get<std::string>() + " " + core::dumps(r["late_ms"]) + " " +
                     r["reason"].get<std::string>() + " " + core::dumps(r["attempt_id"]));
    if (r["event"] == "diagnostics_end") seen.push_back("end " + core::dumps(r["cancelled_followups"]));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "shot hook_after_100ms 10.12 4",
                      "skip hook_after_250ms 350.0 no_fresh_ui_frame 4",
                      "shot hook_after_500ms 10.6 4",
                      "skip hook_after_1000ms 500.0 no_fresh_ui_frame 4",
                      "skip hook_after_250ms 350.0 no_fresh_ui_frame 5",
                      "end 1",
                  }));
}

TEST_F(Recorder, NothingIsRecordedAfterClose) {
  start();
  recorder->emit("before", Json::object());
  recorder->close();
  long long sequence = recorder->sequence();
  recorder->emit("after", Json::object());
  recorder->close();
  EXPECT_EQ(recorder->sequence(), sequence);
  std::vector<Json> records = json_lines(setup.content(dir.path() / "diagnostics.jsonl"));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records.back()["event"], "diagnostics_end");
}

TEST_F(Recorder, WriterFailureIsLoggedAtClose) {
  setup.env.view = reports_test::failing_view();
  start();
  recorder->close();
  recorder->emit("later", Json::object());
  std::vector<std::string> messages = setup.log_messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], "Full-cycle diagnostics writer failed");
  EXPECT_EQ(messages[1].rfind("DIAGNOSTICS_WRITE_FAILED OSError: ", 0), 0u) << messages[1];
  EXPECT_NE(messages[1].find("No space left on device"), std::string::npos) << messages[1];
}

}  // namespace
}  // namespace reports
