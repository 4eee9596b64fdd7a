#pragma once
// The per-run report: every hook click (an attempt), whether the reeling minigame followed it, the
// keep-or-release clicks and the engine's performance figures, as time-stamped events that a writer
// thread turns into events.jsonl, attempts.csv and summary.md in the run's session folder.
// Every operation runs on the engine thread and only queues; no call waits for the disk.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_fwd.h"
#include "reports/writer_env.h"

namespace reports {

inline constexpr const char* DEFAULT_REPORT_ROOT = "D:/QUORVA_FISH_Reports";
inline constexpr double ATTEMPT_TIMEOUT_SECONDS = 5.0;
inline constexpr double WRITER_CLOSE_SECONDS = 3.0;

class WriterThread;

class FishingReport {
 public:
  // Creates the session folder under `root` (a file-system error reaches the caller before anything
  // runs), starts the writer and queues "session" with the version and a copy of `config`.
  FishingReport(const core::Json& config, std::string version, const std::filesystem::path& root = DEFAULT_REPORT_ROOT,
                WriterEnv env = {});
  ~FishingReport();
  FishingReport(const FishingReport&) = delete;
  FishingReport& operator=(const FishingReport&) = delete;

  const std::filesystem::path& path() const { return path_; }
  const std::string& version() const { return version_; }
  long long next_id() const { return next_id_; }

  // Queues one event {time_utc, event, payload...}; dropped once the writer has failed.
  void emit(std::string_view event, core::Json payload);
  // One hook click sent at `now`; its id is next_id() - 1 afterwards.
  void attempt(double now, const core::Json& details, const core::Json& info);
  // One recognised frame: counts fresh valid reel frames, times out and confirms pending clicks.
  void observe(std::string_view phase, bool valid_reel, double now, bool fresh = true);
  void result_selected(std::string_view action);
  // The caller's named values in the caller's order.
  void performance(core::Json values);

  // Closing in two phases, so that two writers can share one deadline: begin_close settles the
  // pending clicks, queues "session_end" and the end marker; finish_close waits for the writer
  // until `deadline` and logs "REPORT_WRITE_FAILED %s" when it failed.
  void begin_close(double now);
  void finish_close(std::chrono::steady_clock::time_point deadline);
  // Both phases with the writer's own 3 s wait.
  void close(double now);

  // The writer's failure text; empty while it has not failed.
  std::string error() const;

 private:
  struct Pending {
    long long attempt_id;
    double sent_at;
  };
  void finish(const Pending& record, std::string_view result, double now, const core::Json* candidates);
  void write_events(WriterThread& writer, const FolderView& view);

  std::filesystem::path path_;
  std::string version_;
  std::vector<Pending> pending_;
  long long next_id_ = 1;
  int reel_frames_ = 0;
  bool closing_ = false;
  WriterEnv env_;
  std::unique_ptr<WriterThread> writer_;  // last: joined before the fields above go away
};

}  // namespace reports
