#include "reports/cycle_diagnostics.h"

#include <algorithm>
#include <cmath>

#include "core/json.h"
#include "core/pynum.h"
#include "core/threads.h"
#include "reports/diagnostics_files.h"
#include "reports/text_forms.h"
#include "reports/writer_thread.h"
#include "vision/detection.h"

namespace reports {
namespace {

constexpr const char* kSessionNote =
    "Fishing UI only. A sent click or result button is not proof of server fish award.";
constexpr double kNeverRequested = -100.0;
constexpr double kFollowupLateLimit = 0.2;

double spacing_of(std::string_view label) {
  if (label == "reel") return 0.5;
  if (label == "hook") return 1.0;
  return 2.0;
}

int height_above(std::string_view label) {
  return (label == "cast" || label == "cast_power" || label == "cast_input") ? 260 : 210;
}

core::Json optional_number(const std::optional<double>& value) { return value ? core::Json(*value) : core::Json(); }

}  // namespace

struct CycleDiagnostics::SampleTable {
  struct Entry {
    std::string kind;
    core::Json key;
    double time;
  };
  std::vector<Entry> entries;
};

CycleDiagnostics::CycleDiagnostics(const std::filesystem::path& path, const core::Json& config, std::string version,
                                   std::int64_t max_image_bytes, WriterEnv env)
    : path_(path),
      version_(std::move(version)),
      images_(path / "ui"),
      max_image_bytes_(max_image_bytes),
      samples_(std::make_unique<SampleTable>()),
      env_(std::move(env)),
      pending_images_(std::make_unique<core::BoundedSemaphore>(SNAPSHOT_SLOTS)) {
  std::filesystem::create_directories(images_);
  writer_ = std::make_unique<WriterThread>();
  writer_->start([this, view = env_.view_or_default()](WriterThread& writer) { write_events(writer, view); });
  emit(
      "diagnostics_session",
      core::Json{
          {"version", version_}, {"config", config}, {"image_budget_bytes", max_image_bytes_}, {"note", kSessionNote}});
}

CycleDiagnostics::~CycleDiagnostics() = default;

void CycleDiagnostics::write_events(WriterThread& writer, const FolderView& view) {
  std::unique_ptr<OutputPath> folder = view(path_);
  std::unique_ptr<OutputPath> images = view(images_);
  DiagnosticsWriter body{writer,
                         *folder,
                         *images,
                         version_,
                         max_image_bytes_,
                         *pending_images_,
                         env_.clock_or_default(),
                         env_.log_or_default()};
  body.run();
}

bool CycleDiagnostics::accepting() const { return !closed_ && !writer_->failed(); }

bool CycleDiagnostics::queue_record(std::string_view event, core::Json payload, cv::Mat* image) {
  if (!accepting()) return false;
  ++sequence_;
  core::Json record = core::Json::object();
  record["time_utc"] = utc_iso_millis(env_.wall_or_default().epoch_seconds());
  record["sequence"] = sequence_;
  record["event"] = std::string(event);
  if (payload.is_object()) {
    for (auto& [key, value] : payload.items()) record[key] = std::move(value);
  }
  QueuedRecord queued{std::move(record), {}};
  if (image) queued.image = std::move(*image);
  writer_->push(std::move(queued));
  return true;
}

void CycleDiagnostics::emit(std::string_view event, core::Json payload) {
  queue_record(event, std::move(payload), nullptr);
}

bool CycleDiagnostics::sample_due(std::string_view event, const core::Json& key, double now, double period) {
  auto& entries = samples_->entries;
  auto entry =
      std::find_if(entries.begin(), entries.end(), [&](const SampleTable::Entry& e) { return e.kind == event; });
  if (entry != entries.end() && entry->key == key && now - entry->time < period) return false;
  if (entry == entries.end()) entries.push_back(SampleTable::Entry{std::string(event), key, now});
  else {
    entry->key = key;
    entry->time = now;
  }
  return true;
}

void CycleDiagnostics::sample(std::string_view event, const core::Json& key, double now, const core::Json& data,
                              double period) {
  if (sample_due(event, key, now, period)) emit_sampled(event, now, data);
}

void CycleDiagnostics::emit_sampled(std::string_view event, double now, core::Json data) {
  if (!accepting()) return;
  core::Json payload = core::Json::object();
  payload["monotonic"] = now;
  if (data.is_object()) {
    for (auto& [name, value] : data.items()) payload[name] = std::move(value);
  }
  emit(event, std::move(payload));
}

bool CycleDiagnostics::spacing_passed(std::string_view label, double now, double spacing) const {
  double last = kNeverRequested;
  for (const auto& [name, time] : snapshot_times_)
    if (name == label) last = time;
  return now - last >= spacing;
}

void CycleDiagnostics::mark_snapshot(std::string_view label, double now) {
  for (auto& [name, time] : snapshot_times_) {
    if (name == label) {
      time = now;
      return;
    }
  }
  snapshot_times_.emplace_back(std::string(label), now);
}

void CycleDiagnostics::snapshot(std::string_view label, const cv::Mat* frame, const vision::Detection* spot, double now,
                                bool force, std::optional<double> captured_at, std::optional<long long> attempt_id) {
  if (!accepting() || frame == nullptr || spot == nullptr) return;
  if (!force && !spacing_passed(label, now, spacing_of(label))) return;
  mark_snapshot(label, now);
  if (!pending_images_->try_acquire()) {
    ++dropped_images_;
    return;
  }
  try {
    const int above = height_above(label);
    int x0 = std::max(0, spot->x - 80);
    int y0 = std::max(0, spot->y - above);
    int x1 = std::min(frame->cols, spot->x + 400);
    int y1 = std::min(frame->rows, spot->y + 95);
    if ((label == "cast" || label == "cast_input") && spot->phase == "cast") {
      x0 = std::min(x0, 920);
      y0 = std::min(y0, 495);
      x1 = std::max(x1, 1000);
      y1 = std::max(y1, 575);
    }
    if (x1 <= x0 || y1 <= y0) {
      pending_images_->release();
      return;
    }
    // Only the part inside the frame is copied (a widened cast box can reach past a small frame).
    cv::Rect inside = cv::Rect(x0, y0, x1 - x0, y1 - y0) & cv::Rect(0, 0, frame->cols, frame->rows);
    cv::Mat crop = inside.area() > 0 ? (*frame)(inside).clone() : cv::Mat();
    core::Json payload{{"label", std::string(label)},
                       {"monotonic", now},
                       {"anchor", core::Json::array({spot->x, spot->y})},
                       {"crop_box", core::Json::array({x0, y0, x1, y1})},
                       {"capture_monotonic", optional_number(captured_at)},
                       {"attempt_id", attempt_id ? core::Json(*attempt_id) : core::Json()}};
    if (!queue_record("_snapshot", std::move(payload), &crop)) pending_images_->release();
  } catch (...) {
    pending_images_->release();
    throw;
  }
}

void CycleDiagnostics::result_snapshot(const cv::Mat& region, double now, std::optional<double> captured_at) {
  if (!accepting() || !spacing_passed("result", now, 1.0)) return;
  mark_snapshot("result", now);
  if (!pending_images_->try_acquire()) {
    ++dropped_images_;
    return;
  }
  try {
    cv::Mat copy = region.clone();
    core::Json payload{{"label", "result"},
                       {"monotonic", now},
                       {"capture_monotonic", optional_number(captured_at)},
                       {"crop_box", core::Json::array({700, 755, 1300, 885})}};
    if (!queue_record("_snapshot", std::move(payload), &copy)) pending_images_->release();
  } catch (...) {
    pending_images_->release();
    throw;
  }
}

void CycleDiagnostics::hook_sent(double now, long long attempt_id) {
  followups_.push_back(Followup{now + 0.1, "hook_after_100ms", attempt_id});
  followups_.push_back(Followup{now + 0.25, "hook_after_250ms", attempt_id});
  followups_.push_back(Followup{now + 0.5, "hook_after_500ms", attempt_id});
  followups_.push_back(Followup{now + 1.0, "hook_after_1000ms", attempt_id});
}

void CycleDiagnostics::capture_followups(const cv::Mat* frame, const vision::Detection* spot, double now,
                                         std::optional<double> captured_at) {
  while (!followups_.empty() && followups_.front().deadline <= now) {
    Followup due = std::move(followups_.front());
    followups_.pop_front();
    double late = now - due.deadline;
    if (late <= kFollowupLateLimit) {
      snapshot(due.label, frame, spot, now, true, captured_at, due.attempt_id);
    } else {
      emit("followup_snapshot_skipped", core::Json{{"label", due.label},
                                                   {"attempt_id", due.attempt_id},
                                                   {"reason", "no_fresh_ui_frame"},
                                                   {"late_ms", core::round_places(late * 1000.0, 3)}});
    }
  }
}

void CycleDiagnostics::begin_close() {
  if (closed_) return;
  emit("diagnostics_end", core::Json{{"dropped_snapshots", dropped_images_},
                                     {"cancelled_followups", static_cast<long long>(followups_.size())}});
  closed_ = true;
  writer_->push_end();
}

void CycleDiagnostics::finish_close(std::chrono::steady_clock::time_point deadline) {
  if (close_finished_) return;
  close_finished_ = true;
  writer_->wait_until(deadline);
  if (writer_->failed()) env_.log_or_default().error("DIAGNOSTICS_WRITE_FAILED %s", {writer_->error()});
}

void CycleDiagnostics::close() {
  if (closed_) return;
  begin_close();
  finish_close(std::chrono::steady_clock::now() +
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(3.0)));
}

std::string CycleDiagnostics::error() const { return writer_->failed() ? writer_->error() : std::string(); }

}  // namespace reports
