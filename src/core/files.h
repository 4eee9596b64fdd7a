#pragma once
// File helpers: whole-file reads, atomic replacement, appends with explicit line ends.
#include <filesystem>
#include <string>
#include <string_view>

namespace core {

// All bytes of a file; throws std::system_error (with the path in its text) on failure.
std::string read_file(const std::filesystem::path& path);

// Writes tmp_path_for(path), flushes, fsyncs and renames it over `path`.
// Throws std::system_error naming the path on failure; the target is untouched and the
// temporary removed then. The new file has mode 0666 | umask.
void write_atomic(const std::filesystem::path& path, std::string_view bytes);

// The temporary neighbour used by write_atomic: same folder, the extension replaced by ".tmp"
// ("preferences.dat" -> "preferences.tmp", "a" -> "a.tmp"); a target that already ends in ".tmp"
// gets ".tmp" added ("x.tmp" -> "x.tmp.tmp") so that it is never its own temporary.
std::filesystem::path tmp_path_for(const std::filesystem::path& path);

// Appends bytes to a file (created when missing, mode 0600 | umask); throws std::system_error.
void append_file(const std::filesystem::path& path, std::string_view bytes);

// A file held open for appending (O_APPEND | O_CLOEXEC, created when missing with mode
// 0600 | umask). Each append() writes all its bytes; throws std::system_error with the path.
class AppendOnlyFile {
 public:
  explicit AppendOnlyFile(const std::filesystem::path& path);
  ~AppendOnlyFile();
  AppendOnlyFile(const AppendOnlyFile&) = delete;
  AppendOnlyFile& operator=(const AppendOnlyFile&) = delete;
  void append(std::string_view bytes);
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
};

// Text with every LF (and lone CR) turned into CR LF; existing CR LF pairs stay as they are.
std::string to_crlf(std::string_view text);

}  // namespace core
