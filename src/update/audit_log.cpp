#include "update/audit_log.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>

#include "app/profile_store.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/pyjson.h"
#include "platform/files.h"
#include "platform/platform_error.h"

namespace update {
namespace {

constexpr int kBackupCount = 2;

// update.log held open for appending, re-opened when its path changes, rolled over by size.
class RotatingAuditFile {
 public:
  void write(const std::filesystem::path& path, const std::string& line) {
    if (!file_ || file_->path() != path) {
      file_.reset();
      file_ = std::make_unique<platform::OutputFile>(path, platform::OutputFile::Mode::append);
    }
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (!error && size + line.size() >= kAuditMaxBytes) roll_over(path);
    file_->write_all(line);
  }

 private:
  void roll_over(const std::filesystem::path& path) {
    file_.reset();
    auto numbered = [&](int n) { return std::filesystem::path(path.string() + "." + std::to_string(n)); };
    std::error_code ignored;
    for (int n = kBackupCount - 1; n >= 1; --n) {
      if (std::filesystem::exists(numbered(n), ignored)) std::filesystem::rename(numbered(n), numbered(n + 1));
    }
    std::filesystem::rename(path, numbered(1));
    file_ = std::make_unique<platform::OutputFile>(path, platform::OutputFile::Mode::append);
  }

  std::unique_ptr<platform::OutputFile> file_;
};

std::mutex& audit_lock() {
  static std::mutex lock;
  return lock;
}

}  // namespace

void audit(std::string_view event, const AuditValues& values) {
  core::Json message = core::Json::object();
  message["event"] = std::string(event);
  for (const auto& [name, value] : values) message[name] = value;
  const std::string line = core::log_time_stamp(core::SystemWallClock::instance().epoch_seconds()) + " " +
                           core::dumps(message, core::DumpOptions::raw_utf8()) + "\n";

  std::lock_guard guard(audit_lock());
  static RotatingAuditFile file;
  try {
    file.write(app::folder() / "update.log", line);
  } catch (const std::system_error&) {
    // The data folder or the log cannot be made or written: the record is lost.
  } catch (const platform::PlatformError&) {}
}

}  // namespace update
