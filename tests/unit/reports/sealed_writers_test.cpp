#include "reports/sealed_writers.h"

#include <gtest/gtest.h>

#include "reports/diagnostics_files.h"
#include "reports_test_env.h"
#include "support/error_code.h"

namespace reports {
namespace {

using core::Json;
using reports_test::TempDir;
using reports_test::WriterSetup;
namespace fs = std::filesystem;

TEST(SealedWriters, RefusesAMissingOrBadKeyAndLeavesTheLogAlone) {
  testsupport::SealedReader reader;
  std::string key = reader.public_key_b64url();
  struct Case {
    Json config;
    const char* code;
  };
  const Case cases[] = {
      {Json{{"api_url", ""}, {"update_keys", Json::object()}}, "protected_diagnostics_not_configured"},
      {Json{{"diagnostics_key", ""}}, "protected_diagnostics_not_configured"},
      {Json{{"diagnostics_key", nullptr}}, "protected_diagnostics_not_configured"},
      {Json{{"diagnostics_key", key.substr(0, 42)}}, "invalid_diagnostics_key"},  // 31 bytes
      {Json{{"diagnostics_key", key + "AAA"}}, "invalid_diagnostics_key"},        // 34 bytes
      {Json{{"diagnostics_key", "ключ"}}, "invalid_base64"},
      {Json{{"diagnostics_key", 5}}, "invalid_diagnostics_key"},
  };
  for (const Case& c : cases) {
    core::Logger logger("root");
    auto sink = std::make_shared<core::MemorySink>();
    logger.add_sink(sink);
    EXPECT_EQ(test_support::error_code_of([&] { sealed_writers(c.config, logger); }), c.code) << c.config.dump();
    logger.info("SESSION version=%s config=%s", {"0.18.4", "{}"});
    EXPECT_EQ(sink->messages(), std::vector<std::string>{"SESSION version=0.18.4 config={}"});
  }
}

TEST(SealedWriters, KeyWithOrWithoutPaddingSealsEverySessionFile) {
  for (bool padded : {false, true}) {
    TempDir data;
    WriterSetup setup(true);
    core::Logger root("root");
    const WriterFactories engine =
        sealed_writers(Json{{"diagnostics_key", setup.reader.public_key_b64url(padded)}}, root, setup.env);
    RunWriters run = open_run_writers(engine, Json{{"k", 1}}, "0.18.4", data.path(), setup.logger, data.path() / "r");
    run.diagnostics->emit("hook_input", Json{{"sent", true}});
    close_run_writers(run, 1.0);
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(run.report->path())) {
      if (entry.is_directory()) continue;
      ++files;
      EXPECT_EQ(entry.path().extension(), ".qvr") << entry.path();
      EXPECT_NO_THROW(setup.reader.open(entry.path())) << entry.path();
    }
    EXPECT_EQ(files, 7);  // events, attempts, summary, readme, diagnostics, timeline, diagnostic summary
    EXPECT_TRUE(fs::is_directory(run.report->path() / "ui"));
    EXPECT_EQ(setup.content(run.report->path() / "КАК_ЧИТАТЬ_ЛОГИ.txt"), readme_text());
  }
}

TEST(SealedWriters, RedactsTuningFromTheEngineLog) {
  WriterSetup setup(true);
  core::Logger root("root");
  auto sink = std::make_shared<core::MemorySink>();
  root.add_sink(sink);
  sealed_writers(Json{{"diagnostics_key", setup.reader.public_key_b64url()}}, root);
  root.info("SESSION version=%s config=%s", {"0.18.4", "{'target_fps': 60}"});
  root.info("hook_peak_click score=%.3f info=%s timing=%s", {0.91234, "{'peaks': []}", "{'click_late_ms': 1.0}"});
  root.info("%s score=%.3f info=%s timing=%s", {"cast_click", 0.5, "{}", "{}"});
  root.info("hook_peak_click cancelled");
  root.info("SESSION  version=%s config=%s", {"a", "b"});
  root.info("DETAILED_REPORT %s", {"/tmp/x"});
  EXPECT_EQ(sink->messages(), (std::vector<std::string>{
                                  "SESSION version=0.18.4 (protected diagnostics)",
                                  "Input attempt recorded in protected diagnostics",
                                  "Input attempt recorded in protected diagnostics",
                                  "hook_peak_click cancelled",
                                  "SESSION  version=a config=b",
                                  "DETAILED_REPORT /tmp/x",
                              }));
  std::vector<core::LogRecord> records = sink->records();
  EXPECT_EQ(records[0].args.size(), 1u);
  EXPECT_TRUE(records[1].args.empty());
}

}  // namespace
}  // namespace reports
