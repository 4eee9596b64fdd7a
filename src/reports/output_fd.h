#pragma once
// A file opened for writing raw bytes, shared by the plain and the sealed files. Internal to the
// reports module. Failures are std::system_error naming the path.
#include <filesystem>
#include <string>
#include <string_view>

namespace reports {

[[noreturn]] void throw_errno(int error, const std::string& what, const std::filesystem::path& path);

// Renames `from` over `to` in one step.
void rename_over(const std::filesystem::path& from, const std::filesystem::path& to);

class OutputFd {
 public:
  // Creates or truncates `path` (mode 0666 less the umask), close-on-exec.
  explicit OutputFd(std::filesystem::path path);
  ~OutputFd();  // closes; errors at this point are dropped
  OutputFd(const OutputFd&) = delete;
  OutputFd& operator=(const OutputFd&) = delete;

  bool is_open() const { return fd_ >= 0; }
  const std::filesystem::path& path() const { return path_; }
  // All bytes in as few system writes as the system allows (one for a regular file).
  void write_all(std::string_view bytes);
  // Closes once; later writes fail with EBADF.
  void close();

 private:
  std::filesystem::path path_;
  int fd_ = -1;
};

}  // namespace reports
