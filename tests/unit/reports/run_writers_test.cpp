#include "reports/writer_factories.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/errors.h"
#include "reports_test_env.h"

namespace reports {
namespace {

using core::Json;
using reports_test::GatedPath;
using reports_test::json_lines;
using reports_test::TempDir;
using reports_test::WriterSetup;
namespace fs = std::filesystem;

TEST(RunWriters, DriveRootFallsBackToTheDataFolder) {
  TempDir data;
  WriterSetup setup(false);
  RunWriters run =
      open_run_writers(plain_writer_factories(setup.env), Json::object(), "0.18.4", data.path(), setup.logger);
  EXPECT_EQ(run.report->path().parent_path(), data.path() / "reports");
  EXPECT_EQ(run.diagnostics->path(), run.report->path());
  EXPECT_EQ(fs::status(data.path() / "reports").permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_FALSE(fs::exists("D:"));
  EXPECT_EQ(setup.log_messages(), (std::vector<std::string>{"Disk D reports unavailable; using local reports",
                                                            "DETAILED_REPORT " + run.report->path().string()}));
  close_run_writers(run, 1.0);
}

TEST(RunWriters, UsableRootTakesNoFallback) {
  TempDir data;
  WriterSetup setup(false);
  RunWriters run = open_run_writers(plain_writer_factories(setup.env), Json::object(), "0.18.4", data.path(),
                                    setup.logger, data.path() / "primary");
  EXPECT_EQ(run.report->path().parent_path(), data.path() / "primary");
  EXPECT_EQ(setup.log_messages().size(), 1u);
  close_run_writers(run, 1.0);
}

TEST(RunWriters, SymbolicLinkRootIsASetUpError) {
  TempDir data;
  fs::create_directory(data.path() / "elsewhere");
  fs::create_directory_symlink(data.path() / "elsewhere", data.path() / "reports");
  WriterSetup setup(false);
  try {
    open_run_writers(plain_writer_factories(setup.env), Json::object(), "0.18.4", data.path(), setup.logger);
    FAIL() << "no error";
  } catch (const core::CodedError& e) {
    EXPECT_EQ(e.code(), "report_root_symlink");
  }
  EXPECT_TRUE(fs::is_empty(data.path() / "elsewhere"));
  EXPECT_EQ(setup.log_messages(), std::vector<std::string>{"Disk D reports unavailable; using local reports"});

  // A link given as the first root is refused the same way, without trying the fallback.
  WriterSetup second(false);
  EXPECT_THROW(open_run_writers(plain_writer_factories(second.env), Json::object(), "0.18.4", data.path(),
                                second.logger, data.path() / "reports"),
               core::CodedError);
  EXPECT_TRUE(second.log_messages().empty());
}

// The report and the diagnostics with their own folder views.
WriterFactories split_factories(const WriterEnv& report_env, const WriterEnv& diagnostics_env) {
  WriterFactories factories;
  factories.report = plain_writer_factories(report_env).report;
  factories.diagnostics = plain_writer_factories(diagnostics_env).diagnostics;
  return factories;
}

TEST(RunWriters, BothEndMarkersAreQueuedBeforeWaiting) {
  TempDir data;
  WriterSetup setup(false);
  auto open = std::make_shared<core::Event>();
  open->set();
  auto report_done = std::make_shared<core::Event>();
  auto diagnostics_gate = std::make_shared<core::Event>();
  auto diagnostics_done = std::make_shared<core::Event>();
  WriterEnv report_env = setup.env;
  report_env.view = GatedPath::view(open, report_done);
  WriterEnv diagnostics_env = setup.env;
  diagnostics_env.view = GatedPath::view(diagnostics_gate, diagnostics_done);
  RunWriters run = open_run_writers(split_factories(report_env, diagnostics_env), Json::object(), "0.18.4", data.path(),
                                    setup.logger, data.path() / "r");
  run.report->attempt(1.0, Json::object(), Json::object());

  std::thread closer([&] { close_run_writers(run, 2.0, 60.0); });
  // The report finishes while the diagnostics writer is still held: its end was queued first.
  EXPECT_TRUE(report_done->wait(30.0));
  EXPECT_FALSE(diagnostics_done->is_set());
  diagnostics_gate->set();
  closer.join();

  std::vector<Json> events = json_lines(setup.content(run.report->path() / "events.jsonl"));
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back()["event"], "session_end");
  std::vector<Json> records = json_lines(setup.content(run.report->path() / "diagnostics.jsonl"));
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back()["event"], "diagnostics_end");
}

TEST(RunWriters, CloseReturnsAtTheSharedDeadline) {
  TempDir data;
  WriterSetup setup(false);
  auto gate = std::make_shared<core::Event>();
  WriterEnv diagnostics_env = setup.env;
  diagnostics_env.view = GatedPath::view(gate, std::make_shared<core::Event>());
  RunWriters run = open_run_writers(split_factories(setup.env, diagnostics_env), Json::object(), "0.18.4", data.path(),
                                    setup.logger, data.path() / "r");
  close_run_writers(run, 2.0, 0.0);  // returns although the diagnostics writer is held
  gate->set();
  run.diagnostics.reset();  // joins the writer, which drops what it had not written
  run.report.reset();
  EXPECT_EQ(setup.log_messages().size(), 1u);  // DETAILED_REPORT only
}

TEST(RunWriters, FailuresAreLoggedDiagnosticsFirst) {
  TempDir data;
  WriterSetup setup(false);
  setup.env.view = reports_test::failing_view();
  RunWriters run = open_run_writers(plain_writer_factories(setup.env), Json::object(), "0.18.4", data.path(),
                                    setup.logger, data.path() / "r");
  close_run_writers(run, 1.0);
  // The diagnostics writer logs its failure from its own thread, so only the order of the failure
  // lines is fixed, not their place against "DETAILED_REPORT".
  std::vector<std::string> messages;
  for (const std::string& m : setup.log_messages())
    if (m.rfind("DETAILED_REPORT ", 0) != 0) messages.push_back(m);
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0], "Full-cycle diagnostics writer failed");
  EXPECT_EQ(messages[1].rfind("DIAGNOSTICS_WRITE_FAILED OSError: cannot write", 0), 0u) << messages[1];
  EXPECT_EQ(messages[2].rfind("REPORT_WRITE_FAILED OSError: cannot write", 0), 0u) << messages[2];
}

}  // namespace
}  // namespace reports
