#include <stdexcept>

#include "core/text.h"
#include "platform/files.h"
#include "reports/output_path.h"

namespace reports {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::size_t kBufferSize = 8192;

// Text-mode output as a Windows program writes it: each "\n" becomes CR LF, nothing else changes.
void append_crlf(std::string& out, std::string_view text) {
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
}

class PlainStream final : public OutputStream {
 public:
  PlainStream(const std::filesystem::path& path, const OpenOptions& options)
      : file_((check_mode(options.mode), path), platform::OutputFile::Mode::truncate),
        text_(options.mode == "w"),
        translate_(text_ && options.translate_newlines),
        line_buffering_(options.line_buffering),
        bom_(text_ && options.encoding == "utf-8-sig") {}
  ~PlainStream() override {
    try {
      close();
    } catch (...) {}
  }

  std::size_t write(std::string_view value) override {
    if (!file_.is_open()) file_.write_all({});  // fails as a write to a closed file
    if (bom_) {
      buffer_ += kBom;
      bom_ = false;
    }
    if (translate_) append_crlf(buffer_, value);
    else buffer_ += value;
    bool line_end = value.find_first_of("\r\n") != std::string_view::npos;
    if ((line_buffering_ && line_end) || buffer_.size() >= kBufferSize) flush();
    return text_ ? core::cp_length(value) : value.size();
  }

  void flush() override {
    if (!file_.is_open() || buffer_.empty()) return;
    std::string pending;
    pending.swap(buffer_);
    file_.write_all(pending);
  }

  void close() override {
    if (!file_.is_open()) return;
    try {
      flush();
    } catch (...) {
      file_.close();
      throw;
    }
    file_.close();
  }

 private:
  static void check_mode(const std::string& mode) {
    if (mode != "w" && mode != "wb") throw std::invalid_argument("unsupported file mode: " + mode);
  }

  platform::OutputFile file_;
  bool text_;
  bool translate_;
  bool line_buffering_;
  bool bom_;
  std::string buffer_;
};

void write_whole(const std::filesystem::path& path, const OpenOptions& options, std::string_view value) {
  PlainStream stream(path, options);
  stream.write(value);
  stream.close();
}

}  // namespace

std::unique_ptr<OutputPath> PlainPath::join(std::string_view name) const {
  return std::make_unique<PlainPath>(path_ / std::filesystem::path(std::string(name)));
}

std::unique_ptr<OutputStream> PlainPath::open(const OpenOptions& options) const {
  return std::make_unique<PlainStream>(path_, options);
}

void PlainPath::write_text(std::string_view text, std::string_view encoding) const {
  OpenOptions options;
  options.encoding = std::string(encoding);
  write_whole(path_, options, text);
}

void PlainPath::write_bytes(std::string_view bytes) const {
  const OpenOptions options{.mode = "wb"};
  write_whole(path_, options, bytes);
}

void PlainPath::replace(const OutputPath& target) const { platform::rename_over(path_, target.plain()); }

}  // namespace reports
