#include "reports/fishing_report.h"

#include "core/json.h"
#include "core/pynum.h"
#include "reports/report_files.h"
#include "reports/session_folder.h"
#include "reports/text_forms.h"
#include "reports/writer_thread.h"

namespace reports {
namespace {

constexpr const char* kButtonNote = "Button sent; server fish award is not independently verified.";

core::Json id_list(const std::vector<long long>& ids) {
  core::Json list = core::Json::array();
  for (long long id : ids) list.push_back(id);
  return list;
}

}  // namespace

FishingReport::FishingReport(const core::Json& config, std::string version, const std::filesystem::path& root,
                             WriterEnv env)
    : path_(create_session_folder(root, env.wall_or_default())), version_(std::move(version)), env_(std::move(env)) {
  core::Json config_copy = config;
  writer_ = std::make_unique<WriterThread>();
  writer_->start([this, view = env_.view_or_default()](WriterThread& writer) { write_events(writer, view); });
  emit("session", core::Json{{"version", version_}, {"config", std::move(config_copy)}});
}

FishingReport::~FishingReport() = default;

void FishingReport::write_events(WriterThread& writer, const FolderView& view) {
  std::unique_ptr<OutputPath> folder = view(path_);
  write_report_files(writer, *folder, version_, env_.clock_or_default());
}

void FishingReport::emit(std::string_view event, core::Json payload) {
  if (writer_->failed()) return;
  core::Json record = core::Json::object();
  record["time_utc"] = utc_iso_millis(env_.wall_or_default().epoch_seconds());
  record["event"] = std::string(event);
  if (payload.is_object()) {
    for (auto& [key, value] : payload.items()) record[key] = std::move(value);
  }
  writer_->push(QueuedRecord{std::move(record), {}});
}

void FishingReport::attempt(double now, const core::Json& details, const core::Json& info) {
  if (pending_.empty()) reel_frames_ = 0;
  long long id = next_id_++;
  pending_.push_back(Pending{id, now});
  emit("click_sent", core::Json{{"attempt_id", id}, {"sent_at", now}, {"details", details}, {"info", info}});
}

void FishingReport::finish(const Pending& record, std::string_view result, double now, const core::Json* candidates) {
  core::Json payload{{"attempt_id", record.attempt_id},
                     {"result", std::string(result)},
                     {"after_click_ms", core::round_places((now - record.sent_at) * 1000.0, 2)}};
  if (candidates) payload["candidate_attempt_ids"] = *candidates;
  emit("attempt_result", std::move(payload));
}

void FishingReport::observe(std::string_view phase, bool valid_reel, double now, bool fresh) {
  if (!fresh) reel_frames_ = 0;
  else if (phase == "reel" && valid_reel) ++reel_frames_;
  else reel_frames_ = 0;

  std::vector<Pending> kept;
  kept.reserve(pending_.size());
  for (const Pending& record : pending_) {
    if (now - record.sent_at > ATTEMPT_TIMEOUT_SECONDS) finish(record, "unconfirmed_timeout", now, nullptr);
    else kept.push_back(record);
  }
  pending_.swap(kept);

  if (reel_frames_ >= 2 && !pending_.empty()) {
    std::vector<long long> ids;
    for (const Pending& record : pending_) ids.push_back(record.attempt_id);
    core::Json candidates = id_list(ids);
    bool single = ids.size() == 1;
    emit("reel_transition", core::Json{{"candidate_attempt_ids", candidates},
                                       {"attribution", single ? "single" : "ambiguous_multiple_clicks"}});
    for (const Pending& record : pending_)
      finish(record, single ? "reel_observed" : "reel_observed_in_group", now, &candidates);
    pending_.clear();
  }
}

void FishingReport::result_selected(std::string_view action) {
  emit("result_button_clicked", core::Json{{"action", std::string(action)}, {"note", kButtonNote}});
}

void FishingReport::performance(core::Json values) { emit("performance", std::move(values)); }

void FishingReport::begin_close(double now) {
  if (closing_) return;
  closing_ = true;
  for (const Pending& record : pending_) finish(record, "stopped_before_confirmation", now, nullptr);
  pending_.clear();
  emit("session_end", core::Json::object());
  writer_->push_end();
}

void FishingReport::finish_close(std::chrono::steady_clock::time_point deadline) {
  writer_->wait_until(deadline);
  if (writer_->failed()) env_.log_or_default().error("REPORT_WRITE_FAILED %s", {writer_->error()});
}

void FishingReport::close(double now) {
  begin_close(now);
  finish_close(std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                      std::chrono::duration<double>(WRITER_CLOSE_SECONDS)));
}

std::string FishingReport::error() const { return writer_->failed() ? writer_->error() : std::string(); }

}  // namespace reports
