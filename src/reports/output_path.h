#pragma once
// The file locations through which the report and diagnostics writers create their files. The
// writers are written once against OutputPath; a plain path writes ordinary files, a sealed path
// (sealed_file.h) writes the same content encrypted. A path names a folder or a file in it.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace reports {

struct OpenOptions {
  std::string mode = "w";          // "w": text, "wb": bytes
  std::string encoding = "utf-8";  // "utf-8-sig": a byte-order mark in front of the first text
  bool translate_newlines = true;  // text mode: every "\n" is written as CR LF (plain files only)
  bool line_buffering = false;     // hand every written line to the system at once (plain only)
};

// One open file. Each write is one logical write of the caller (a line, a row, a whole text).
class OutputStream {
 public:
  virtual ~OutputStream() = default;
  // Writes text (UTF-8) or, for a file opened with "wb", bytes. Gives the length of the value in
  // characters (text) or bytes.
  virtual std::size_t write(std::string_view value) = 0;
  virtual void flush() = 0;
  virtual void close() = 0;
};

class OutputPath {
 public:
  virtual ~OutputPath() = default;
  // The location of `name` inside this folder, of the same kind.
  virtual std::unique_ptr<OutputPath> join(std::string_view name) const = 0;
  // The plain path this location stands for (never with a sealing suffix).
  virtual const std::filesystem::path& plain() const = 0;
  std::string text() const { return plain().string(); }

  virtual std::unique_ptr<OutputStream> open(const OpenOptions& options = {}) const = 0;
  // The whole text in one write, as a text file (plain: "\n" becomes CR LF).
  virtual void write_text(std::string_view text, std::string_view encoding = "utf-8") const = 0;
  // The whole byte string in one write.
  virtual void write_bytes(std::string_view bytes) const = 0;
  // Renames this file over `target` in one step, replacing an existing file.
  virtual void replace(const OutputPath& target) const = 0;
};

// Ordinary files. Failures are std::system_error naming the path.
class PlainPath final : public OutputPath {
 public:
  explicit PlainPath(std::filesystem::path path) : path_(std::move(path)) {}
  std::unique_ptr<OutputPath> join(std::string_view name) const override;
  const std::filesystem::path& plain() const override { return path_; }
  std::unique_ptr<OutputStream> open(const OpenOptions& options = {}) const override;
  void write_text(std::string_view text, std::string_view encoding = "utf-8") const override;
  void write_bytes(std::string_view bytes) const override;
  void replace(const OutputPath& target) const override;

 private:
  std::filesystem::path path_;
};

}  // namespace reports
