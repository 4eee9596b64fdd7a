#include "platform/log_file_sink.h"

#include <utility>

namespace platform {

FileSink::FileSink(const std::filesystem::path& path, Options options)
    : file_(path, OutputFile::Mode::append), options_(std::move(options)) {}

void FileSink::write(const core::LogRecord& record) {
  const std::string text = core::log_file_text(record, options_);
  std::lock_guard lock(mutex_);
  file_.write_all(text);
}

}  // namespace platform
