#include "reports/fishing_report.h"

#include "reports/report_files.h"
#include "reports/writer_thread.h"

#include <gtest/gtest.h>

#include "reports_test_env.h"

namespace reports {
namespace {

using core::Json;
using reports_test::join;
using reports_test::json_lines;
using reports_test::kStamp;
using reports_test::TempDir;
using reports_test::WriterSetup;
namespace fs = std::filesystem;

const std::string kHeader =
    "attempt_id,click_time_utc,result,after_click_ms,position,repeat,shade_filter,shade_ratio,shade_kind,shade_ok,"
    "height,width,height_ratio,small_pulse_height,size_method,frame_age_ms,velocity,projected_distance,"
    "click_late_ms,candidate_attempt_ids,details_json,vision_json\r\n";

std::string summary(int clicks, int transitions, int buttons, const std::string& outcomes) {
  return "# QUORVA FISH — отчёт сессии\n\nВерсия: 0.18.4\n\nОтправлено кликов: " + std::to_string(clicks) +
         "\n\nПодтверждено переходов к вытягиванию: " + std::to_string(transitions) +
         "\n\nНажатий кнопки результата: " + std::to_string(buttons) + "\n\nИсходы отдельных попыток: " + outcomes +
         "\n\nВсе времена имеют явную метку UTC. attempts.csv — одна строка на попытку; events.jsonl — полный "
         "поток событий с настройками и состоянием шкалы.\n\nreel_observed: после одного клика распознаны два "
         "свежих кадра вытягивания. reel_observed_in_group: переход есть, но перед ним было несколько кликов; "
         "причинный клик не определён. unconfirmed_timeout: за 5 секунд перехода нет, это не распознавание слова "
         "MISS. stopped_before_confirmation: проверка прервана. Переход к вытягиванию и клик по результату не "
         "доказывают выдачу рыбы сервером.\n";
}

// A row of attempts.csv from its first four cells, the fifteen detail cells and the last three.
std::string row(std::vector<std::string> head, std::vector<std::string> detail_cells, std::vector<std::string> tail) {
  detail_cells.resize(15);
  head.insert(head.end(), detail_cells.begin(), detail_cells.end());
  head.insert(head.end(), tail.begin(), tail.end());
  return join(head) + "\r\n";
}

class ReportFiles : public ::testing::TestWithParam<bool> {
 protected:
  ReportFiles() : setup(GetParam()) {}
  std::unique_ptr<FishingReport> make() {
    return std::make_unique<FishingReport>(Json{{"target_fps", 60}, {"item", "Карась"}}, "0.18.4", dir.path(),
                                           setup.env);
  }
  std::string file(const FishingReport& report, const char* name) { return setup.content(report.path() / name); }

  TempDir dir;
  WriterSetup setup;
};

TEST_P(ReportFiles, ScriptedRunGivesExactFiles) {
  auto report = make();
  Json details{{"position", 0.5},   {"shade_kind", "dark, deep"}, {"click_late_ms", 1.25},
               {"wheel_pulses", 0}, {"click_pulses", 1},          {"click_hold_ms", 80.0}};
  report->attempt(10.0, details, Json{{"peaks", Json::array({1, 2})}});
  report->observe("reel", true, 10.2);
  report->observe("reel", true, 10.4);
  report->result_selected("keep");
  report->performance(Json{{"reader_fps", 59.5}, {"dropped_ui_snapshots", 0}});
  report->attempt(20.0, Json::object(), Json::object());
  report->observe("hook", false, 25.01);
  report->attempt(30.0, Json{{"size_method", "peak"}}, Json::object());
  EXPECT_EQ(report->next_id(), 4);
  report->close(31.5);
  ASSERT_EQ(report->error(), "");

  const std::string t = std::string("{\"time_utc\": \"") + kStamp + "\", \"event\": ";
  const std::string events =
      t + "\"session\", \"version\": \"0.18.4\", \"config\": {\"target_fps\": 60, \"item\": \"Карась\"}}\n" + t +
      "\"click_sent\", \"attempt_id\": 1, \"sent_at\": 10.0, \"details\": {\"position\": 0.5, \"shade_kind\": "
      "\"dark, deep\", \"click_late_ms\": 1.25, \"wheel_pulses\": 0, \"click_pulses\": 1, \"click_hold_ms\": "
      "80.0}, \"info\": {\"peaks\": [1, 2]}}\n" +
      t + "\"reel_transition\", \"candidate_attempt_ids\": [1], \"attribution\": \"single\"}\n" + t +
      "\"attempt_result\", \"attempt_id\": 1, \"result\": \"reel_observed\", \"after_click_ms\": 400.0, "
      "\"candidate_attempt_ids\": [1]}\n" +
      t +
      "\"result_button_clicked\", \"action\": \"keep\", \"note\": \"Button sent; server fish award is not "
      "independently verified.\"}\n" +
      t + "\"performance\", \"reader_fps\": 59.5, \"dropped_ui_snapshots\": 0}\n" + t +
      "\"click_sent\", \"attempt_id\": 2, \"sent_at\": 20.0, \"details\": {}, \"info\": {}}\n" + t +
      "\"attempt_result\", \"attempt_id\": 2, \"result\": \"unconfirmed_timeout\", \"after_click_ms\": 5010.0}\n" + t +
      "\"click_sent\", \"attempt_id\": 3, \"sent_at\": 30.0, \"details\": {\"size_method\": \"peak\"}, "
      "\"info\": {}}\n" +
      t +
      "\"attempt_result\", \"attempt_id\": 3, \"result\": \"stopped_before_confirmation\", "
      "\"after_click_ms\": 1500.0}\n" +
      t + "\"session_end\"}\n";
  EXPECT_EQ(file(*report, "events.jsonl"), setup.text_file(events));

  const std::string attempts =
      "\xEF\xBB\xBF" + kHeader +
      row({"1", kStamp, "reel_observed", "400.0"},
          {"0.5", "", "", "", "\"dark, deep\"", "", "", "", "", "", "", "", "", "", "1.25"},
          {"[1]",
           "\"{\"\"position\"\": 0.5, \"\"shade_kind\"\": \"\"dark, deep\"\", \"\"click_late_ms\"\": 1.25, "
           "\"\"wheel_pulses\"\": 0, \"\"click_pulses\"\": 1, \"\"click_hold_ms\"\": 80.0}\"",
           "\"{\"\"peaks\"\": [1, 2]}\""}) +
      row({"2", kStamp, "unconfirmed_timeout", "5010.0"}, {}, {"[]", "{}", "{}"}) +
      row({"3", kStamp, "stopped_before_confirmation", "1500.0"}, {"", "", "", "", "", "", "", "", "", "", "peak"},
          {"[]", "\"{\"\"size_method\"\": \"\"peak\"\"}\"", "{}"});
  EXPECT_EQ(file(*report, "attempts.csv"), attempts);

  EXPECT_EQ(file(*report, "summary.md"), setup.text_file(summary(3, 1, 1,
                                                                 "{\"reel_observed\": 1, \"unconfirmed_timeout\": 1, "
                                                                 "\"stopped_before_confirmation\": 1}")));
  EXPECT_FALSE(setup.exists(report->path() / "summary.tmp"));
}

TEST_P(ReportFiles, RunWithoutClicks) {
  auto report = make();
  report->performance(Json{{"reader_fps", 60.0}});
  report->close(1.0);
  std::vector<Json> events = json_lines(file(*report, "events.jsonl"));
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0]["event"], "session");
  EXPECT_EQ(events[1]["event"], "performance");
  EXPECT_EQ(events[2]["event"], "session_end");
  EXPECT_EQ(file(*report, "attempts.csv"), "\xEF\xBB\xBF" + kHeader);
  EXPECT_EQ(file(*report, "summary.md"), setup.text_file(summary(0, 0, 0, "{}")));
}

TEST(ReportSealed, SealedFilesHoldOneRecordPerLineAndRow) {
  TempDir dir;
  WriterSetup setup(true);
  auto report = std::make_unique<FishingReport>(Json::object(), "0.18.4", dir.path(), setup.env);
  report->attempt(1.0, Json::object(), Json::object());
  report->close(2.0);
  auto records = [&](const char* name) {
    return setup.reader.open(report->path() / (std::string(name) + ".qvr")).records;
  };
  EXPECT_EQ(records("events.jsonl").size(), 4u);  // session, click_sent, attempt_result, session_end
  std::vector<std::string> rows = records("attempts.csv");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], "\xEF\xBB\xBF" + kHeader);
  EXPECT_EQ(records("summary.md").size(), 1u);
  for (const auto& entry : fs::directory_iterator(report->path()))
    EXPECT_EQ(entry.path().extension(), ".qvr") << entry.path();
}

TEST_P(ReportFiles, WriterFailureStopsTheFilesAndIsLoggedOnce) {
  fs::path blocked;
  {
    auto report = make();
    // A folder where the summary belongs: the first rename fails and ends the writer.
    blocked = report->path() / (setup.sealed ? "summary.md.qvr" : "summary.md");
    fs::create_directory(blocked);
    report->attempt(1.0, Json::object(), Json::object());
    report->observe("reel", true, 1.1);
    report->observe("reel", true, 1.2);
    EXPECT_EQ(report->next_id(), 2);
    report->close(2.0);
    std::vector<Json> events = json_lines(file(*report, "events.jsonl"));
    EXPECT_LE(events.size(), 1u);  // the session line at most: the rename came right after it
    EXPECT_EQ(file(*report, "attempts.csv"), "\xEF\xBB\xBF" + kHeader);
  }
  std::vector<std::string> messages = setup.log_messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("REPORT_WRITE_FAILED OSError: ", 0), 0u) << messages[0];
}

TEST_P(ReportFiles, StreamsAreHandedOnAtMilestonesAndEveryRow) {
  auto log = std::make_shared<reports_test::RecordingPath::Log>();
  std::unique_ptr<OutputPath> folder = reports_test::RecordingPath::view(setup.env.view, log)(dir.path());
  WriterThread writer;  // not started: the body runs on this thread
  auto event = [](const char* name, Json values = Json::object()) {
    Json e{{"time_utc", kStamp}, {"event", name}};
    for (auto& [key, value] : values.items()) e[key] = value;
    return QueuedRecord{e, {}};
  };
  writer.push(event("session"));
  writer.push(event("performance"));
  writer.push(event("click_sent",
                    Json{{"attempt_id", 1}, {"sent_at", 1.0}, {"details", Json::object()}, {"info", Json::object()}}));
  writer.push(
      event("attempt_result", Json{{"attempt_id", 1}, {"result", "unconfirmed_timeout"}, {"after_click_ms", 5001.0}}));
  writer.push(event("performance"));
  writer.push(event("session_end"));
  writer.push_end();
  write_report_files(writer, *folder, "0.18.4", setup.clock);
  using Ops = std::vector<std::string>;
  EXPECT_EQ(reports_test::operations_of(*log, "events.jsonl"),
            (Ops{"write", "flush", "write", "write", "flush", "write", "flush", "write", "write", "flush", "close"}));
  EXPECT_EQ(reports_test::operations_of(*log, "attempts.csv"), (Ops{"write", "write", "flush", "close"}));
  std::vector<std::string> order;
  for (const std::string& entry : *log)
    if (entry.find(":close") != std::string::npos) order.push_back(entry);
  EXPECT_EQ(order, (Ops{"attempts.csv:close", "events.jsonl:close"}));
}

INSTANTIATE_TEST_SUITE_P(Folders, ReportFiles, ::testing::Bool(),
                         [](const auto& info) { return reports_test::sealed_label(info.param); });

// Attribution of clicks to the reeling phase, read back from events.jsonl.
struct Step {
  char kind;  // 'a' attempt, 'o' observe fresh valid reel, 's' stale frame, 'n' fresh non-reel,
              // 'i' fresh reel frame without measurements, 'c' close
  double now;
};
struct AttributionCase {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> expected;  // "event id result" summaries of every event after "session"
};

std::string describe(const Json& e) {
  std::string text = e["event"].get<std::string>();
  if (e.contains("attempt_id")) text += " " + std::to_string(e["attempt_id"].get<long long>());
  if (e.contains("result")) text += " " + e["result"].get<std::string>();
  if (e.contains("attribution")) text += " " + e["attribution"].get<std::string>();
  if (e.contains("candidate_attempt_ids")) text += " " + e["candidate_attempt_ids"].dump();
  if (e.contains("after_click_ms")) text += " " + core::dumps(e["after_click_ms"]);
  return text;
}

TEST(ReportAttribution, ClickConfirmationTable) {
  const std::vector<AttributionCase> cases = {
      {"second reel frame 5.0 s after the click still confirms",
       {{'a', 10.0}, {'o', 14.0}, {'o', 15.0}, {'c', 16.0}},
       {"click_sent 1", "reel_transition single [1]", "attempt_result 1 reel_observed [1] 5000.0", "session_end"}},
      {"at 5.01 s the click times out first",
       {{'a', 10.0}, {'o', 14.0}, {'o', 15.01}, {'c', 16.0}},
       {"click_sent 1", "attempt_result 1 unconfirmed_timeout 5010.0", "session_end"}},
      {"two clicks before the reel are confirmed as a group",
       {{'a', 10.0}, {'a', 10.1}, {'o', 10.2}, {'o', 10.3}, {'c', 11.0}},
       {"click_sent 1", "click_sent 2", "reel_transition ambiguous_multiple_clicks [1,2]",
        "attempt_result 1 reel_observed_in_group [1,2] 300.0", "attempt_result 2 reel_observed_in_group [1,2] 200.0",
        "session_end"}},
      {"a stale frame restarts the count",
       {{'a', 10.0}, {'o', 10.1}, {'s', 10.2}, {'o', 10.3}, {'c', 11.0}},
       {"click_sent 1", "attempt_result 1 stopped_before_confirmation 1000.0", "session_end"}},
      {"a reel frame without measurements restarts the count",
       {{'a', 10.0}, {'o', 10.1}, {'i', 10.2}, {'o', 10.3}, {'o', 10.4}, {'c', 11.0}},
       {"click_sent 1", "reel_transition single [1]", "attempt_result 1 reel_observed [1] 400.0", "session_end"}},
      {"a frame counted for a pending click counts after a second click",
       {{'a', 10.0}, {'o', 10.1}, {'a', 10.15}, {'o', 10.2}, {'c', 11.0}},
       {"click_sent 1", "click_sent 2", "reel_transition ambiguous_multiple_clicks [1,2]",
        "attempt_result 1 reel_observed_in_group [1,2] 200.0", "attempt_result 2 reel_observed_in_group [1,2] 50.0",
        "session_end"}},
      {"a new click with nothing pending needs two new frames",
       {{'a', 10.0}, {'o', 10.1}, {'o', 10.2}, {'o', 10.3}, {'a', 10.4}, {'o', 10.5}, {'c', 11.0}},
       {"click_sent 1", "reel_transition single [1]", "attempt_result 1 reel_observed [1] 200.0", "click_sent 2",
        "attempt_result 2 stopped_before_confirmation 600.0", "session_end"}},
      {"reel frames before a click never count for it",
       {{'o', 9.8}, {'o', 9.9}, {'a', 10.0}, {'o', 10.1}, {'n', 10.2}, {'c', 11.0}},
       {"click_sent 1", "attempt_result 1 stopped_before_confirmation 1000.0", "session_end"}},
  };
  for (const AttributionCase& c : cases) {
    TempDir dir;
    WriterSetup setup(false);
    std::vector<Json> events;
    {
      FishingReport report(Json::object(), "0.18.4", dir.path(), setup.env);
      for (const Step& s : c.steps) {
        switch (s.kind) {
          case 'a':
            report.attempt(s.now, Json::object(), Json::object());
            break;
          case 'o':
            report.observe("reel", true, s.now);
            break;
          case 's':
            report.observe("reel", true, s.now, false);
            break;
          case 'n':
            report.observe("hook", false, s.now);
            break;
          case 'i':
            report.observe("reel", false, s.now);
            break;
          case 'c':
            report.close(s.now);
            break;
        }
      }
      events = json_lines(setup.content(report.path() / "events.jsonl"));
    }
    std::vector<std::string> seen;
    for (std::size_t i = 1; i < events.size(); ++i) seen.push_back(describe(events[i]));
    EXPECT_EQ(seen, c.expected) << c.name;
  }
}

TEST(ReportFolder, SessionFolderNameAndExistingFolder) {
  TempDir dir;
  WriterSetup setup(false);
  FishingReport report(Json::object(), "0.18.4", dir.path() / "new" / "root", setup.env);
  std::string name = report.path().filename().string();
  ASSERT_EQ(name.size(), std::string("2024-05-01_07-08-09Z_abcdef").size());
  EXPECT_EQ(name.substr(0, 21), "2024-05-01_07-08-09Z_");
  EXPECT_EQ(name.find_first_not_of("0123456789abcdef", 21), std::string::npos);
  EXPECT_EQ(fs::status(dir.path() / "new" / "root").permissions() & fs::perms::all, fs::perms::owner_all);
  report.close(0.0);
}

}  // namespace
}  // namespace reports
