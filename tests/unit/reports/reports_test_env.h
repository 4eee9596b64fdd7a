#pragma once
// Shared pieces of the reports tests: a temporary folder, fixed clocks, a memory log, and reading a
// session file back from a plain or a sealed folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/json.h"
#include "core/log.h"
#include "core/pyjson.h"
#include "core/threads.h"
#include "reports/writer_env.h"
#include "support/sealed_reader.h"
#include "support/test_env.h"

namespace reports_test {

namespace fs = std::filesystem;

// 2024-05-01T07:08:09.123+00:00
inline constexpr double kWallTime = 1714547289.1239;
inline constexpr const char* kStamp = "2024-05-01T07:08:09.123+00:00";

using TempDir = test_support::TempFolder;

// Everything a writer needs, with a fixed wall clock, a memory log and a plain or sealed view.
struct WriterSetup {
  explicit WriterSetup(bool sealed_) : sealed(sealed_) {
    logger.add_sink(sink);
    env.wall = &wall;
    env.clock = &clock;
    env.log = &logger;
    env.view = sealed ? reports::sealed_view(reader.public_key()) : reports::plain_view();
  }

  // The content of `file` as the writer meant it: plain bytes, or the sealed file's records joined.
  std::string content(const fs::path& file) const {
    return sealed ? reader.open(fs::path(file.string() + ".qvr")).content() : testsupport::read_all(file);
  }
  bool exists(const fs::path& file) const { return fs::exists(sealed ? fs::path(file.string() + ".qvr") : file); }
  // A text written through a text-mode stream: CR LF in a plain file, bare LF sealed.
  std::string text_file(const std::string& lf_text) const {
    if (sealed) return lf_text;
    std::string out;
    for (char c : lf_text) {
      if (c == '\n') out += '\r';
      out += c;
    }
    return out;
  }
  std::vector<std::string> log_messages() const { return sink->messages(); }

  bool sealed;
  testsupport::SealedReader reader;
  core::FakeWallClock wall{kWallTime};
  core::FakeClock clock{0.0};
  core::Logger logger{"test"};
  std::shared_ptr<core::MemorySink> sink = std::make_shared<core::MemorySink>();
  reports::WriterEnv env;
};

// The JSON objects of a JSON-lines text (lines ended by LF or CR LF).
inline std::vector<core::Json> json_lines(const std::string& text) {
  std::vector<core::Json> out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) out.push_back(core::loads(line));
    at = end + 1;
  }
  return out;
}

inline std::string join(const std::vector<std::string>& cells, const std::string& separator = ",") {
  std::string out;
  for (std::size_t i = 0; i < cells.size(); ++i) out += (i ? separator : "") + cells[i];
  return out;
}

// A folder view whose files wait for `gate` before they are created, and which sets `closed` when
// a stream it opened is closed. Lets a test hold a writer at its first file.
class GatedPath final : public reports::OutputPath {
 public:
  GatedPath(std::unique_ptr<reports::OutputPath> inner, std::shared_ptr<core::Event> gate,
            std::shared_ptr<core::Event> closed)
      : inner_(std::move(inner)), gate_(std::move(gate)), closed_(std::move(closed)) {}
  static reports::FolderView view(std::shared_ptr<core::Event> gate, std::shared_ptr<core::Event> closed) {
    return [gate, closed](const fs::path& folder) -> std::unique_ptr<reports::OutputPath> {
      return std::make_unique<GatedPath>(std::make_unique<reports::PlainPath>(folder), gate, closed);
    };
  }
  std::unique_ptr<reports::OutputPath> join(std::string_view name) const override {
    return std::make_unique<GatedPath>(inner_->join(name), gate_, closed_);
  }
  const fs::path& plain() const override { return inner_->plain(); }
  std::unique_ptr<reports::OutputStream> open(const reports::OpenOptions& options) const override {
    gate_->wait();
    return std::make_unique<SignallingStream>(inner_->open(options), closed_);
  }
  void write_text(std::string_view text, std::string_view encoding) const override {
    gate_->wait();
    inner_->write_text(text, encoding);
  }
  void write_bytes(std::string_view bytes) const override { inner_->write_bytes(bytes); }
  void replace(const reports::OutputPath& target) const override { inner_->replace(target); }

 private:
  class SignallingStream final : public reports::OutputStream {
   public:
    SignallingStream(std::unique_ptr<reports::OutputStream> inner, std::shared_ptr<core::Event> closed)
        : inner_(std::move(inner)), closed_(std::move(closed)) {}
    std::size_t write(std::string_view value) override { return inner_->write(value); }
    void flush() override { inner_->flush(); }
    void close() override {
      inner_->close();
      closed_->set();
    }

   private:
    std::unique_ptr<reports::OutputStream> inner_;
    std::shared_ptr<core::Event> closed_;
  };

  std::unique_ptr<reports::OutputPath> inner_;
  std::shared_ptr<core::Event> gate_;
  std::shared_ptr<core::Event> closed_;
};

// A folder view over another that notes every stream operation as "<file>:<operation>", so a test
// can check when a writer hands its records to the system.
class RecordingPath final : public reports::OutputPath {
 public:
  using Log = std::vector<std::string>;
  RecordingPath(std::unique_ptr<reports::OutputPath> inner, std::shared_ptr<Log> log)
      : inner_(std::move(inner)), log_(std::move(log)) {}
  static reports::FolderView view(reports::FolderView inner, std::shared_ptr<Log> log) {
    return [inner, log](const fs::path& folder) -> std::unique_ptr<reports::OutputPath> {
      return std::make_unique<RecordingPath>(inner(folder), log);
    };
  }
  std::unique_ptr<reports::OutputPath> join(std::string_view name) const override {
    return std::make_unique<RecordingPath>(inner_->join(name), log_);
  }
  const fs::path& plain() const override { return inner_->plain(); }
  std::unique_ptr<reports::OutputStream> open(const reports::OpenOptions& options) const override {
    return std::make_unique<Stream>(inner_->open(options), log_, plain().filename().string());
  }
  void write_text(std::string_view text, std::string_view encoding) const override {
    inner_->write_text(text, encoding);
  }
  void write_bytes(std::string_view bytes) const override { inner_->write_bytes(bytes); }
  void replace(const reports::OutputPath& target) const override { inner_->replace(target); }

 private:
  class Stream final : public reports::OutputStream {
   public:
    Stream(std::unique_ptr<reports::OutputStream> inner, std::shared_ptr<Log> log, std::string name)
        : inner_(std::move(inner)), log_(std::move(log)), name_(std::move(name)) {}
    std::size_t write(std::string_view value) override {
      log_->push_back(name_ + ":write");
      return inner_->write(value);
    }
    void flush() override {
      log_->push_back(name_ + ":flush");
      inner_->flush();
    }
    void close() override {
      log_->push_back(name_ + ":close");
      inner_->close();
    }

   private:
    std::unique_ptr<reports::OutputStream> inner_;
    std::shared_ptr<Log> log_;
    std::string name_;
  };
  std::unique_ptr<reports::OutputPath> inner_;
  std::shared_ptr<Log> log_;
};

// The operations of one file in a RecordingPath log.
inline std::vector<std::string> operations_of(const RecordingPath::Log& log, const std::string& file) {
  std::vector<std::string> out;
  for (const std::string& entry : log)
    if (entry.rfind(file + ":", 0) == 0) out.push_back(entry.substr(file.size() + 1));
  return out;
}

// A folder view on which every file operation fails as a full disk would.
inline reports::FolderView failing_view() {
  class Failing final : public reports::OutputPath {
   public:
    explicit Failing(fs::path path) : path_(std::move(path)) {}
    std::unique_ptr<reports::OutputPath> join(std::string_view name) const override {
      return std::make_unique<Failing>(path_ / std::string(name));
    }
    const fs::path& plain() const override { return path_; }
    std::unique_ptr<reports::OutputStream> open(const reports::OpenOptions&) const override { fail(); }
    void write_text(std::string_view, std::string_view) const override { fail(); }
    void write_bytes(std::string_view) const override { fail(); }
    void replace(const reports::OutputPath&) const override { fail(); }

   private:
    [[noreturn]] void fail() const {
      throw std::system_error(ENOSPC, std::generic_category(), "cannot write '" + path_.string() + "'");
    }
    fs::path path_;
  };
  return
      [](const fs::path& folder) -> std::unique_ptr<reports::OutputPath> { return std::make_unique<Failing>(folder); };
}

inline std::string sealed_label(bool sealed) { return sealed ? "sealed" : "plain"; }

}  // namespace reports_test
