#include "core/log.h"

#include <chrono>
#include <cstdio>
#include <exception>

#include "core/errors.h"
#include "core/files.h"

namespace core {
namespace {

double now_epoch_seconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A sink that fails (disk full, file removed) reports on stderr and never stops the caller.
void write_guarded(LogSink& sink, const LogRecord& record) {
  try {
    sink.write(record);
  } catch (...) {
    std::fprintf(stderr, "--- Logging error ---\n%s\n", describe(std::current_exception()).c_str());
  }
}

}  // namespace

std::string log_file_text(const LogRecord& record, const LogFileFormat& options) {
  std::string text;
  if (options.with_time_stamp) text += log_time_stamp(record.wall_time) + ' ';
  if (options.with_level) text += std::string(level_name(record.level)) + ' ';
  text += record.message();
  if (!record.trace.empty()) {
    text += '\n';
    text += record.trace;
    if (text.back() == '\n') text.pop_back();
  }
  if (options.line_end == "\r\n") return to_crlf(text) + "\r\n";
  if (options.line_end == "\n") return text + '\n';
  std::string out;
  for (char c : text) {
    if (c == '\n') out += options.line_end;
    else out += c;
  }
  return out + options.line_end;
}

void MemorySink::write(const LogRecord& record) {
  std::lock_guard lock(mutex_);
  records_.push_back(record);
}

std::vector<LogRecord> MemorySink::records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

std::vector<std::string> MemorySink::messages() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  out.reserve(records_.size());
  for (const LogRecord& record : records_) out.push_back(record.message());
  return out;
}

Logger::Logger(std::string name) : name_(std::move(name)) {}

void Logger::add_sink(std::shared_ptr<LogSink> sink) {
  std::lock_guard lock(mutex_);
  sinks_.push_back(std::move(sink));
}

void Logger::clear_sinks() {
  std::lock_guard lock(mutex_);
  sinks_.clear();
}

void Logger::add_filter(LogFilter filter) {
  std::lock_guard lock(mutex_);
  filters_.push_back(std::move(filter));
}

void Logger::set_level(LogLevel level) {
  std::lock_guard lock(mutex_);
  level_ = level;
}

void Logger::log(LogLevel level, std::string format, std::vector<LogArg> args, std::string trace) {
  std::vector<LogFilter> filters;
  std::vector<std::shared_ptr<LogSink>> sinks;
  {
    // Filters and sinks run outside the lock, so one of them may log again without a deadlock.
    std::lock_guard lock(mutex_);
    if (static_cast<int>(level) < static_cast<int>(level_)) return;
    filters = filters_;
    sinks = sinks_;
  }
  LogRecord record{level, name_, std::move(format), std::move(args), std::move(trace), now_epoch_seconds()};
  for (const LogFilter& filter : filters) {
    if (!filter(record)) return;
  }
  for (const auto& sink : sinks) write_guarded(*sink, record);
}

void Logger::exception(std::string format, std::vector<LogArg> args) {
  std::string trace = describe(std::current_exception());
  const std::string frames = stack_trace(2);
  if (!frames.empty()) trace += "\nStack (most recent call first):\n" + frames;
  log(LogLevel::error, std::move(format), std::move(args), std::move(trace));
}

Logger& Logger::root() {
  static Logger logger("root");
  return logger;
}

}  // namespace core
