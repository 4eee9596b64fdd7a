#include "reports/writer_thread.h"

#include "core/errors.h"
#include "reports/text_forms.h"

namespace reports {

WriterThread::~WriterThread() {
  if (!thread_.joinable()) return;
  abandoned_.store(true, std::memory_order_release);
  push_end();
  thread_.join();
}

void WriterThread::start(std::function<void(WriterThread&)> body) {
  thread_ = std::thread([this, body = std::move(body)] {
    try {
      body(*this);
    } catch (...) {
      fail(one_line(core::describe(std::current_exception())));
    }
    finished_.set();
  });
}

void WriterThread::push_end() {
  if (end_queued_) return;
  end_queued_ = true;
  queue_.push(std::nullopt);
}

std::optional<QueuedRecord> WriterThread::next(double timeout_seconds, bool& timed_out) {
  std::optional<std::optional<QueuedRecord>> item = queue_.pop(timeout_seconds);
  timed_out = !item.has_value();
  if (timed_out) return std::nullopt;
  return std::move(*item);
}

void WriterThread::fail(const std::string& description) {
  std::lock_guard lock(error_mutex_);
  if (failed_.load(std::memory_order_relaxed)) return;
  error_ = description;
  failed_.store(true, std::memory_order_release);
}

std::string WriterThread::error() const {
  std::lock_guard lock(error_mutex_);
  return error_;
}

bool WriterThread::wait_until(Clock::time_point deadline) {
  if (!thread_.joinable()) return true;
  double remaining = std::chrono::duration<double>(deadline - Clock::now()).count();
  if (!finished_.wait(remaining > 0 ? remaining : 0.0)) return false;
  thread_.join();
  return true;
}

}  // namespace reports
