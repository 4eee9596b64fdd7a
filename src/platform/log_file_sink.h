#pragma once
// The log sink that appends records to a file.
#include <filesystem>
#include <mutex>
#include <string>

#include "core/log.h"
#include "platform/files.h"

namespace platform {

// Appends each record as core::log_file_text gives it, in one unbuffered write (nothing waits in
// memory), to a file opened for appending (OutputFile::Mode::append: created with mode 0600 less
// the umask). Throws std::system_error when the file cannot be opened.
class FileSink final : public core::LogSink {
 public:
  using Options = core::LogFileFormat;
  FileSink(const std::filesystem::path& path, Options options);
  void write(const core::LogRecord& record) override;

 private:
  std::mutex mutex_;
  OutputFile file_;
  Options options_;
};

}  // namespace platform
