#include "core/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace core {
namespace {

std::system_error file_error(int error_number, const char* action, const std::filesystem::path& path) {
  return std::system_error(error_number, std::generic_category(),
                           std::string("cannot ") + action + " '" + path.string() + "'");
}

// Owns one file descriptor.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { if (fd_ >= 0) ::close(fd_); }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now and reports a failed close (a delayed write error shows up here).
  int close_now() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

int open_file(const std::filesystem::path& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Writes every byte or returns the errno of the failure (0 on success).
int write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

}  // namespace

std::string read_file(const std::filesystem::path& path) {
  Fd fd(open_file(path, O_RDONLY));
  if (!fd.valid()) throw file_error(errno, "open", path);
  std::string out;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw file_error(errno, "read", path);
    }
    if (got == 0) return out;
    out.append(buffer, static_cast<std::size_t>(got));
  }
}

std::filesystem::path tmp_path_for(const std::filesystem::path& path) {
  std::filesystem::path tmp = path;
  tmp.replace_extension(".tmp");
  // "x.tmp" would be its own temporary and get truncated in place.
  if (tmp == path) tmp += ".tmp";
  return tmp;
}

void write_atomic(const std::filesystem::path& path, std::string_view bytes) {
  const std::filesystem::path tmp = tmp_path_for(path);
  Fd fd(open_file(tmp, O_WRONLY | O_CREAT | O_TRUNC, 0666));
  if (!fd.valid()) throw file_error(errno, "create", tmp);

  auto fail = [&tmp](int error_number, const char* action, const std::filesystem::path& subject) {
    std::system_error error = file_error(error_number, action, subject);
    ::unlink(tmp.c_str());
    return error;
  };
  if (int error_number = write_all(fd.get(), bytes)) throw fail(error_number, "write", tmp);
  if (::fsync(fd.get()) != 0) throw fail(errno, "flush", tmp);
  if (fd.close_now() != 0) throw fail(errno, "close", tmp);
  if (::rename(tmp.c_str(), path.c_str()) != 0) throw fail(errno, "replace", path);
}

AppendOnlyFile::AppendOnlyFile(const std::filesystem::path& path) : path_(path) {
  fd_ = open_file(path, O_WRONLY | O_APPEND | O_CREAT, 0600);
  if (fd_ < 0) throw file_error(errno, "open", path);
}

AppendOnlyFile::~AppendOnlyFile() { ::close(fd_); }

void AppendOnlyFile::append(std::string_view bytes) {
  if (int error_number = write_all(fd_, bytes)) throw file_error(error_number, "append to", path_);
}

void append_file(const std::filesystem::path& path, std::string_view bytes) {
  AppendOnlyFile(path).append(bytes);
}

std::string to_crlf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace core
