#pragma once
// The background half shared by the run report and the cycle diagnostics: an unbounded record
// queue ended by an end marker, one writer thread, the writer's failure text, and a close that
// waits against a deadline. Internal to the reports module.
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <opencv2/core/mat.hpp>

#include "core/clock.h"
#include "core/json.h"
#include "core/threads.h"

namespace reports {

// A queued record: its fields, and for a snapshot request the cropped image.
struct QueuedRecord {
  core::Json fields;
  cv::Mat image;
};

class WriterThread {
 public:
  using Clock = std::chrono::steady_clock;

  WriterThread() = default;
  // Stops the writer after the record it is writing (when it has not ended yet) and joins it.
  ~WriterThread();
  WriterThread(const WriterThread&) = delete;
  WriterThread& operator=(const WriterThread&) = delete;

  // Runs `body` on the thread with this object; an exception escaping it is recorded as the failure.
  void start(std::function<void(WriterThread&)> body);

  void push(QueuedRecord record) { queue_.push(std::optional<QueuedRecord>(std::move(record))); }
  void push_end();  // the end marker; once
  // Writer side: the next item (nullopt = end marker, or time-out when `timed_out` is set).
  std::optional<QueuedRecord> next(double timeout_seconds, bool& timed_out);
  // True once the owner has given up on the rest of the queue (destruction after a close time-out).
  bool abandoned() const { return abandoned_.load(std::memory_order_acquire); }

  // The first failure's one-line description; published completely before failed() is true.
  void fail(const std::string& description);
  bool failed() const { return failed_.load(std::memory_order_acquire); }
  std::string error() const;

  // Waits until the thread has ended or `deadline` has passed; true when it ended.
  bool wait_until(Clock::time_point deadline);

 private:
  core::BlockingQueue<std::optional<QueuedRecord>> queue_;
  std::thread thread_;
  core::Event finished_;
  std::atomic<bool> abandoned_{false};
  std::atomic<bool> failed_{false};
  bool end_queued_ = false;
  mutable std::mutex error_mutex_;
  std::string error_;
};

// When a writer hands its buffered records to the system: after every milestone record, and
// otherwise at least once a second while records wait in a buffer (also when the queue is idle).
class FlushCadence {
 public:
  explicit FlushCadence(const core::Clock& clock) : clock_(clock), last_(clock.now()) {}
  // Real seconds the writer may wait for its next record before flushing (-1: no limit).
  double wait_seconds() const { return dirty_ ? 1.0 : -1.0; }
  // After writing one record: true when the writer should flush now.
  bool due(bool milestone) {
    dirty_ = true;
    return milestone || clock_.now() - last_ >= 1.0;
  }
  void flushed() {
    dirty_ = false;
    last_ = clock_.now();
  }

 private:
  const core::Clock& clock_;
  double last_;
  bool dirty_ = false;
};

}  // namespace reports
