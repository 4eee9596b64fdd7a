#pragma once
// Logging with Python-like records: a record keeps its format text and its arguments apart, so
// filters can look at the format before anything is formatted.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

namespace core {

enum class LogLevel { debug = 10, info = 20, warning = 30, error = 40, critical = 50 };
const char* level_name(LogLevel level);  // "DEBUG", "INFO", "WARNING", "ERROR", "CRITICAL"

// One %-argument. Text arguments are UTF-8.
using LogArg = std::variant<std::string, long long, double, bool>;

struct LogRecord {
  LogLevel level = LogLevel::info;
  std::string logger;        // name of the logger that made the record
  std::string format;        // the format text ("SESSION version=%s config=%s")
  std::vector<LogArg> args;  // its arguments; none -> the format is the message as it stands
  std::string trace;         // optional trace text appended after the message line
  double wall_time = 0.0;    // seconds since the epoch when the record was made

  // The message: format % args with Python semantics (see percent_format).
  // Without arguments the format is returned unchanged (a text containing '%' is safe).
  // Never throws: when format and arguments do not match, the message is the format followed by
  // " [bad log format: <reason>; arguments: (<repr>, ...)]", so the record is not lost.
  std::string message() const;
};

// Python "%" formatting of one format with arguments: conversions s r d i f F e E g G x X and
// %%, flags "-+ #0", width and precision (also "*"); texts are measured in code points. As in
// Python a bool is "True"/"False" for %s and %r but 1/0 for %d and %x, %d of a float truncates
// like int(), and %s of a float is its repr ("1e-05", "2.0"). Throws std::invalid_argument on a
// mismatch (too few or too many arguments, a text for a number, a float for %x, NaN or infinity
// for %d, an unknown conversion) with Python's wording.
std::string percent_format(const std::string& format, const std::vector<LogArg>& args);

class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void write(const LogRecord& record) = 0;
};

// How a log file writes a record: "<YYYY-MM-DD HH:MM:SS,mmm> <LEVEL> <message>" or, without the
// level, "<stamp> <message>"; the trace (if any) follows on its own lines. Local time. Every line
// end inside the record is written as line_end too. The file sink is platform::FileSink.
struct LogFileFormat {
  bool with_time_stamp = true;
  bool with_level = true;
  std::string line_end = "\n";
};

// The record as the lines of a log file, the last line end included.
std::string log_file_text(const LogRecord& record, const LogFileFormat& format);

// Local time stamp "YYYY-MM-DD HH:MM:SS,mmm" of an epoch time.
std::string log_time_stamp(double epoch_seconds);

// A filter returns false to drop a record; it may also rewrite it (args, format). Filters run
// in the order added, before any formatting, on the thread that logs. A sink that throws is
// reported on stderr and does not stop the other sinks or the caller.
using LogFilter = std::function<bool(LogRecord&)>;

class Logger {
 public:
  explicit Logger(std::string name = "root");
  void add_sink(std::shared_ptr<LogSink> sink);
  void clear_sinks();
  void add_filter(LogFilter filter);
  void set_level(LogLevel level);

  void log(LogLevel level, std::string format, std::vector<LogArg> args = {}, std::string trace = {});
  void debug(std::string format, std::vector<LogArg> args = {}) {
    log(LogLevel::debug, std::move(format), std::move(args));
  }
  void info(std::string format, std::vector<LogArg> args = {}) {
    log(LogLevel::info, std::move(format), std::move(args));
  }
  void warning(std::string format, std::vector<LogArg> args = {}) {
    log(LogLevel::warning, std::move(format), std::move(args));
  }
  void error(std::string format, std::vector<LogArg> args = {}) {
    log(LogLevel::error, std::move(format), std::move(args));
  }
  // error with the exception being handled as the record's trace: describe() of it, then
  // "Stack (most recent call first):" and the frames of the caller.
  void exception(std::string format, std::vector<LogArg> args = {});

  // The process-wide logger named "root"; it has no sinks until the program adds them.
  static Logger& root();

 private:
  std::string name_;
  std::mutex mutex_;
  LogLevel level_ = LogLevel::debug;
  std::vector<std::shared_ptr<LogSink>> sinks_;
  std::vector<LogFilter> filters_;
};

// Collects records in memory (tests).
class MemorySink final : public LogSink {
 public:
  void write(const LogRecord& record) override;
  std::vector<LogRecord> records() const;
  std::vector<std::string> messages() const;

 private:
  mutable std::mutex mutex_;
  std::vector<LogRecord> records_;
};

}  // namespace core
