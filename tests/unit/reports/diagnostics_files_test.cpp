#include "reports/diagnostics_files.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "reports/cycle_diagnostics.h"
#include "reports/sealed_file.h"
#include "reports_test_env.h"

namespace reports {
namespace {

using core::Json;
using reports_test::join;
using reports_test::json_lines;
using reports_test::TempDir;
using reports_test::WriterSetup;
namespace fs = std::filesystem;

const char* kT = "2024-05-01T07:08:09.123+00:00";

const std::string kTimelineHeader =
    "time_utc,event,attempt_id,phase,action,reason,track_id,score,green_ring,green_sectors,aim_color,cast_ready,"
    "current_m,target_m,locked,input_sent,apex_px,height_px,width_px,fish_px,bar_px,error_px,mouse_held,"
    "capture_age_ms,motion_age_ms,file,error\r\n";

// A timeline row from named cells; every other cell is empty.
std::string timeline_row(const std::vector<std::pair<std::string, std::string>>& cells) {
  const std::vector<std::string_view>& columns = timeline_columns();
  std::vector<std::string> row(columns.size());
  for (const auto& [name, text] : cells)
    for (std::size_t i = 0; i < columns.size(); ++i)
      if (columns[i] == name) row[i] = text;
  return join(row) + "\r\n";
}

Json record(long long sequence, const char* event, Json values = Json::object()) {
  Json r{{"time_utc", kT}, {"sequence", sequence}, {"event", event}};
  for (auto& [key, value] : values.items()) r[key] = value;
  return r;
}

// Runs the writer body on the test thread over a plain or sealed session folder.
class DiagnosticsFiles : public ::testing::TestWithParam<bool> {
 protected:
  DiagnosticsFiles() : setup(GetParam()) {
    fs::create_directory(dir.path() / "ui");
    folder = setup.env.view(dir.path());
    images = setup.env.view(dir.path() / "ui");
  }
  void push(Json fields, cv::Mat image = {}) {
    if (core::json_str(fields, "event") == "_snapshot") {
      ASSERT_TRUE(slots.try_acquire());
    }
    writer.push(QueuedRecord{std::move(fields), std::move(image)});
  }
  void run(std::int64_t budget = DEFAULT_IMAGE_BUDGET_BYTES) {
    writer.push_end();
    DiagnosticsWriter body{writer, *folder, *images, version, budget, slots, setup.clock, setup.logger};
    body.run();
  }
  std::string file(const std::string& name) { return setup.content(dir.path() / name); }
  std::vector<Json> records() { return json_lines(file("diagnostics.jsonl")); }

  TempDir dir;
  WriterSetup setup;
  std::unique_ptr<OutputPath> folder;
  std::unique_ptr<OutputPath> images;
  WriterThread writer;
  core::BoundedSemaphore slots{SNAPSHOT_SLOTS};
  std::string version = "0.18.4";
};

TEST_P(DiagnosticsFiles, ReadmeTimelineAndSummaryBytes) {
  push(record(1, "diagnostics_session",
              Json{{"version", "0.18.4"}, {"config", Json::object()}, {"image_budget_bytes", 100}, {"note", "n"}}));
  push(record(2, "input_state", Json{{"state", "stopped"}, {"source", "hotkey"}}));
  push(record(3, "reel_control",
              Json{{"monotonic", 1.0},
                   {"phase", "reel"},
                   {"score", 0.8},
                   {"action", "hold"},
                   {"capture_age_ms", 16.5},
                   {"motion_age_ms", 20.0},
                   {"duplicate_wave", false},
                   {"mouse_held", true},
                   {"fish", 410},
                   {"bar", 406.5},
                   {"error", 3.5},
                   {"reason", "valid_reel_geometry"}}));
  push(record(4, "line_read",
              Json{{"monotonic", 2.0},
                   {"observation", Json{{"current", 3.1}, {"maximum", 5.0}, {"locked", false}}},
                   {"target", 3.0},
                   {"fresh", true},
                   {"requested", false},
                   {"reason", "waiting_for_target_length"}}));
  push(record(5, "cast_input",
              Json{{"sent", true},
                   {"phase", "cast"},
                   {"score", 0.93},
                   {"green", Json{{"a", 1}}},
                   {"aim_color", "white"},
                   {"cast_ready", true}}));
  push(record(6, "hook_input", Json{{"sent", false}, {"reason", "input_guard_or_send_rejected"}}));
  push(record(7, "engine_exception", Json{{"traceback", "Traceback:\n  line 1\nValueError: bad, worse"}}));
  push(record(8, "hook_scan",
              Json{{"reason", "waiting_for_peak_window"},
                   {"track_id", 2},
                   {"apex_distance", 12.5},
                   {"current_height", 30},
                   {"width", 8}}));
  push(record(9, "hook_scan", Json{{"track_id", 3}}));
  push(record(10, "diagnostics_end", Json{{"dropped_snapshots", 0}, {"cancelled_followups", 0}}));
  run();
  ASSERT_FALSE(writer.failed()) << writer.error();

  EXPECT_EQ(file("КАК_ЧИТАТЬ_ЛОГИ.txt"), setup.text_file(readme_text()));
  EXPECT_EQ(std::count(readme_text().begin(), readme_text().end(), '\n'), 24);

  const std::string timeline = "\xEF\xBB\xBF" + kTimelineHeader +
                               timeline_row({{"time_utc", kT}, {"event", "diagnostics_session"}}) +
                               timeline_row({{"time_utc", kT}, {"event", "input_state"}, {"reason", "hotkey"}}) +
                               timeline_row({{"time_utc", kT},
                                             {"event", "reel_control"},
                                             {"phase", "reel"},
                                             {"action", "hold"},
                                             {"reason", "valid_reel_geometry"},
                                             {"score", "0.8"},
                                             {"fish_px", "410"},
                                             {"bar_px", "406.5"},
                                             {"error_px", "3.5"},
                                             {"mouse_held", "True"},
                                             {"capture_age_ms", "16.5"},
                                             {"motion_age_ms", "20.0"}}) +
                               timeline_row({{"time_utc", kT},
                                             {"event", "line_read"},
                                             {"reason", "waiting_for_target_length"},
                                             {"current_m", "3.1"},
                                             {"target_m", "3.0"},
                                             {"locked", "False"}}) +
                               timeline_row({{"time_utc", kT},
                                             {"event", "cast_input"},
                                             {"phase", "cast"},
                                             {"score", "0.93"},
                                             {"aim_color", "white"},
                                             {"cast_ready", "True"},
                                             {"input_sent", "True"}}) +
                               timeline_row({{"time_utc", kT},
                                             {"event", "hook_input"},
                                             {"reason", "input_guard_or_send_rejected"},
                                             {"input_sent", "False"}}) +
                               timeline_row({{"time_utc", kT},
                                             {"event", "engine_exception"},
                                             {"error", "\"Traceback:\n  line 1\nValueError: bad, worse\""}}) +
                               timeline_row({{"time_utc", kT},
                                             {"event", "hook_scan"},
                                             {"reason", "waiting_for_peak_window"},
                                             {"track_id", "2"},
                                             {"apex_px", "12.5"},
                                             {"height_px", "30"},
                                             {"width_px", "8"}}) +
                               timeline_row({{"time_utc", kT}, {"event", "hook_scan"}, {"track_id", "3"}}) +
                               timeline_row({{"time_utc", kT}, {"event", "diagnostics_end"}});
  EXPECT_EQ(file("timeline.csv"), timeline);

  EXPECT_EQ(file("diagnostic_summary.md"),
            setup.text_file("# Диагностика полного цикла\n\nВерсия: 0.18.4\n\nКликов заброса отправлено: 1\n\n"
                            "Команд R отправлено: 0\n\nПодсечек отправлено: 0\n\nКнопок результата нажато: 0\n\n"
                            "Исключений: 1\n\nПричины сообщений по подсечке (это сообщения, не количество волн):\n\n"
                            "{\n  \"waiting_for_peak_window\": 1,\n  \"unknown\": 1\n}\n\n"
                            "timeline.csv — таблица событий; diagnostics.jsonl — полные данные; ui/ — снимки.\n"
                            "Подтверждение вытягивания смотри в summary.md / attempts.csv. Отправленный ввод не "
                            "является подтверждением улова.\n"));
  EXPECT_FALSE(setup.exists(dir.path() / "diagnostic_summary.tmp"));

  std::string lines = file("diagnostics.jsonl");
  EXPECT_EQ(lines.substr(0, lines.find('\n') + 1),
            setup.text_file(std::string("{\"time_utc\": \"") + kT +
                            "\", \"sequence\": 1, \"event\": \"diagnostics_session\", \"version\": \"0.18.4\", "
                            "\"config\": {}, \"image_budget_bytes\": 100, \"note\": \"n\"}\n"));
  EXPECT_EQ(records().size(), 10u);
  if (setup.sealed) {
    EXPECT_EQ(setup.reader.open(dir.path() / "diagnostics.jsonl.qvr").records.size(), 10u);
    EXPECT_EQ(setup.reader.open(dir.path() / "timeline.csv.qvr").records.size(), 11u);
  }
}

TEST_P(DiagnosticsFiles, SummaryWithoutHookScans) {
  push(record(1, "diagnostics_session"));
  run();
  std::string summary = file("diagnostic_summary.md");
  EXPECT_NE(summary.find(setup.text_file("(это сообщения, не количество волн):\n\n{}\n\ntimeline.csv")),
            std::string::npos);
}

TEST_P(DiagnosticsFiles, SnapshotsBudgetNamesAndFailures) {
  cv::Mat crop(105, 410, CV_8UC3, cv::Scalar(40, 80, 120));
  push(record(1, "diagnostics_session"));
  push(record(2, "_snapshot", Json{{"label", "reel"}, {"monotonic", 1.0}}), cv::Mat());
  push(record(3, "_snapshot", Json{{"label", "hook after/100"}, {"monotonic", 2.0}, {"anchor", Json::array({1, 2})}}),
       crop.clone());
  push(record(4, "_snapshot", Json{{"label", "reel"}, {"monotonic", 3.0}}), crop.clone());
  push(record(5, "_snapshot", Json{{"label", "reel"}, {"monotonic", 4.0}}), crop.clone());
  push(record(6, "after", Json{{"error", "not a reel record"}}));
  run(1);  // the first stored JPEG uses up the budget
  ASSERT_FALSE(writer.failed()) << writer.error();
  EXPECT_EQ(slots.available(), SNAPSHOT_SLOTS);

  std::vector<Json> lines = records();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1]["event"], "snapshot_write_error");
  EXPECT_EQ(lines[1]["error"], "CodedError: JPEG encoding failed");
  EXPECT_EQ(lines[2]["event"], "ui_snapshot");
  EXPECT_EQ(lines[2]["file"], "ui/00000003_hook_after_100.jpg");
  EXPECT_EQ(lines[2].back(), "ui/00000003_hook_after_100.jpg");  // "file" is the last member
  EXPECT_EQ(lines[3]["event"], "snapshot_budget_reached");
  long long stored = lines[3]["bytes_saved"].get<long long>();
  EXPECT_GT(stored, 0);
  EXPECT_EQ(lines[4]["event"], "after");

  std::string jpeg = setup.content(dir.path() / "ui" / "00000003_hook_after_100.jpg");
  EXPECT_EQ(static_cast<long long>(jpeg.size()), stored);
  cv::Mat decoded = cv::imdecode(std::vector<unsigned char>(jpeg.begin(), jpeg.end()), cv::IMREAD_COLOR);
  EXPECT_EQ(decoded.size(), crop.size());
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "ui"), fs::directory_iterator()), 1);

  std::string timeline = file("timeline.csv");
  EXPECT_NE(timeline.find(timeline_row(
                {{"time_utc", kT}, {"event", "snapshot_write_error"}, {"error", "CodedError: JPEG encoding failed"}})),
            std::string::npos);
  EXPECT_NE(timeline.find(timeline_row({{"time_utc", kT}, {"event", "after"}, {"error", "not a reel record"}})),
            std::string::npos);
}

TEST_P(DiagnosticsFiles, ZeroBudgetReportsOnceThenDropsSnapshots) {
  cv::Mat crop(10, 10, CV_8UC3, cv::Scalar(1, 1, 1));
  for (int i = 1; i <= SNAPSHOT_SLOTS; ++i) push(record(i, "_snapshot", Json{{"label", "reel"}}), crop);
  EXPECT_EQ(slots.available(), 0);
  run(0);
  EXPECT_EQ(slots.available(), SNAPSHOT_SLOTS);
  std::vector<Json> lines = records();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["event"], "snapshot_budget_reached");
  EXPECT_EQ(lines[0]["bytes_saved"], 0);
}

TEST_P(DiagnosticsFiles, UnsupportedValueStopsTheWriter) {
  push(record(1, "diagnostics_session"));
  push(record(2, "odd", Json{{"blob", Json::binary({1, 2})}}));
  push(record(3, "later"));
  run();
  EXPECT_TRUE(writer.failed());
  EXPECT_EQ(writer.error(), "CodedError: Unsupported diagnostic value: bytes");
  std::vector<Json> lines = records();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["event"], "diagnostics_session");
  EXPECT_EQ(setup.log_messages(), std::vector<std::string>{"Full-cycle diagnostics writer failed"});
}

TEST_P(DiagnosticsFiles, StreamsAreHandedOnAtMilestones) {
  auto log = std::make_shared<reports_test::RecordingPath::Log>();
  reports::FolderView view = reports_test::RecordingPath::view(setup.env.view, log);
  folder = view(dir.path());
  images = view(dir.path() / "ui");
  push(record(1, "diagnostics_session"));
  push(record(2, "phase"));
  push(record(3, "hook_scan", Json{{"reason", "x"}}));
  push(record(4, "hook_input", Json{{"sent", true}}));
  push(record(5, "phase"));
  push(record(6, "diagnostics_end"));
  run();
  using Ops = std::vector<std::string>;
  EXPECT_EQ(reports_test::operations_of(*log, "diagnostics.jsonl"),
            (Ops{"write", "flush", "write", "write", "write", "flush", "write", "write", "flush", "close"}));
  EXPECT_EQ(reports_test::operations_of(*log, "timeline.csv"),
            (Ops{"write", "write", "flush", "write", "write", "write", "flush", "write", "write", "flush", "close"}));
  if (setup.sealed) {  // one record per line and per row, header row included
    EXPECT_EQ(setup.reader.open(dir.path() / "diagnostics.jsonl.qvr").records.size(), 6u);
    EXPECT_EQ(setup.reader.open(dir.path() / "timeline.csv.qvr").records.size(), 7u);
  }
}

INSTANTIATE_TEST_SUITE_P(Folders, DiagnosticsFiles, ::testing::Bool(),
                         [](const auto& info) { return reports_test::sealed_label(info.param); });

TEST(FlushCadence, MilestonesAtOnceOtherRecordsOnceASecond) {
  core::FakeClock clock(50.0);
  FlushCadence cadence(clock);
  EXPECT_EQ(cadence.wait_seconds(), -1.0);  // nothing buffered: wait for records without limit
  EXPECT_FALSE(cadence.due(false));
  EXPECT_EQ(cadence.wait_seconds(), 1.0);
  clock.advance(0.99);
  EXPECT_FALSE(cadence.due(false));
  clock.advance(0.01);
  EXPECT_TRUE(cadence.due(false));
  cadence.flushed();
  EXPECT_EQ(cadence.wait_seconds(), -1.0);
  EXPECT_TRUE(cadence.due(true));
}

TEST(SnapshotNames, PaddedSequenceAndSafeLabel) {
  EXPECT_EQ(snapshot_file_name(12, "hook"), "00000012_hook.jpg");
  EXPECT_EQ(snapshot_file_name(123456789, "reel"), "123456789_reel.jpg");
  EXPECT_EQ(snapshot_file_name(1, "hook after/100"), "00000001_hook_after_100.jpg");
  EXPECT_EQ(snapshot_file_name(1, "ёж-1_A"), "00000001___-1_A.jpg");
  EXPECT_EQ(snapshot_file_name(1, "../x"), "00000001____x.jpg");
}

}  // namespace
}  // namespace reports
