#pragma once
// The per-run recorder of the whole fishing cycle: on the engine thread it turns notable steps into
// numbered, time-stamped records, thins out the frequent ones, cuts small snapshots around the
// interesting spot of a frame and schedules follow-up snapshots after hook clicks. A writer thread
// turns the queue into the readme, diagnostics.jsonl, timeline.csv, diagnostic_summary.md and the
// JPEG files in ui/. The engine thread never waits on the writer.
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/json_fwd.h"
#include "reports/control_view.h"
#include "reports/writer_env.h"

namespace cv {
class Mat;
}
namespace vision {
struct Detection;
}
namespace core {
class BoundedSemaphore;
}

namespace reports {

class WriterThread;
struct QueuedRecord;

inline constexpr std::int64_t DEFAULT_IMAGE_BUDGET_BYTES = 536870912;  // 512 MiB
inline constexpr int SNAPSHOT_SLOTS = 24;

class CycleDiagnostics {
 public:
  // Creates <path>/ui (a failure reaches the caller before anything runs), starts the writer and
  // records "diagnostics_session".
  CycleDiagnostics(const std::filesystem::path& path, const core::Json& config, std::string version,
                   std::int64_t max_image_bytes = DEFAULT_IMAGE_BUDGET_BYTES, WriterEnv env = {});
  ~CycleDiagnostics();
  CycleDiagnostics(const CycleDiagnostics&) = delete;
  CycleDiagnostics& operator=(const CycleDiagnostics&) = delete;

  const std::filesystem::path& path() const { return path_; }
  const std::filesystem::path& images() const { return images_; }
  const std::string& version() const { return version_; }
  std::int64_t max_image_bytes() const { return max_image_bytes_; }
  long long dropped_images() const { return dropped_images_; }
  long long sequence() const { return sequence_; }

  // Queues one record {time_utc, sequence, event, payload...}; nothing once closed or failed.
  void emit(std::string_view event, core::Json payload);
  // Queues {monotonic: now, data...} when the kind has no record yet, its key changed, or `period`
  // has passed since its last record; the kind's entry is updated whenever the record is let through.
  void sample(std::string_view event, const core::Json& key, double now, const core::Json& data, double period = 0.25);

  // A crop of `frame` (BGR reference frame) around `spot`; unforced requests keep the label's
  // spacing (reel 0.5 s, hook 1.0 s, others 2.0 s). Absent frame or spot: nothing.
  void snapshot(std::string_view label, const cv::Mat* frame, const vision::Detection* spot, double now,
                bool force = false, std::optional<double> captured_at = std::nullopt,
                std::optional<long long> attempt_id = std::nullopt);
  // The keep-or-release dialog image, at most once a second.
  void result_snapshot(const cv::Mat& region, double now, std::optional<double> captured_at);
  // Schedules the follow-ups at +0.1, +0.25, +0.5 and +1.0 s.
  void hook_sent(double now, long long attempt_id);
  // Takes the follow-ups that are due at `now` (snapshot when at most 0.2 s late, else a record).
  void capture_followups(const cv::Mat* frame, const vision::Detection* spot, double now,
                         std::optional<double> captured_at);

  // One recognised frame after its control decision (cycle_observation.cpp).
  void observe(const vision::Detection& detection, double now, double capture_age, double motion_age,
               std::string_view action, const core::Json& hook, const ControlView& ctrl, bool held, bool duplicate,
               const cv::Mat* frame = nullptr, const vision::Detection* spot = nullptr,
               const core::Json* reel_diagnostic = nullptr, const core::Json* vision_diagnostic = nullptr);
  // One line-length reading after the line-lock step; `observation` null when nothing was read.
  void line_read(const core::Json& observation, const LineLockView& controller, double now, bool fresh, bool requested,
                 const core::Json* vision_detail = nullptr);

  // Closing in two phases (see FishingReport): begin_close records "diagnostics_end" and queues the
  // end marker; finish_close waits until `deadline` and logs "DIAGNOSTICS_WRITE_FAILED %s" when the
  // writer failed. A second close does nothing.
  void begin_close();
  void finish_close(std::chrono::steady_clock::time_point deadline);
  void close();

  std::string error() const;

 private:
  struct SampleTable;  // per record kind: the key and time of the last record let through
  struct Followup {
    double deadline;
    std::string label;
    long long attempt_id;
  };
  // True when the kind's record is due; updates the kind's entry then.
  bool sample_due(std::string_view event, const core::Json& key, double now, double period);
  // Emits {monotonic: now, data...}: the record that a sample lets through.
  void emit_sampled(std::string_view event, double now, core::Json data);
  bool spacing_passed(std::string_view label, double now, double spacing) const;
  void mark_snapshot(std::string_view label, double now);
  bool accepting() const;
  bool queue_record(std::string_view event, core::Json payload, cv::Mat* image);
  void write_events(WriterThread& writer, const FolderView& view);

  std::filesystem::path path_;
  std::string version_;
  std::filesystem::path images_;
  std::int64_t max_image_bytes_;
  long long dropped_images_ = 0;
  std::unique_ptr<SampleTable> samples_;
  std::vector<std::pair<std::string, double>> snapshot_times_;
  std::deque<Followup> followups_;
  long long sequence_ = 0;
  bool closed_ = false;
  bool close_finished_ = false;
  WriterEnv env_;
  std::unique_ptr<core::BoundedSemaphore> pending_images_;
  std::unique_ptr<WriterThread> writer_;  // last: joined before the fields above go away
};

}  // namespace reports
