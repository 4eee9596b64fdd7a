#include "reports/output_fd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace reports {

void throw_errno(int error, const std::string& what, const std::filesystem::path& path) {
  throw std::system_error(error, std::generic_category(), what + " '" + path.string() + "'");
}

void rename_over(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) throw_errno(errno, "cannot rename to '" + to.string() + "' from", from);
}

OutputFd::OutputFd(std::filesystem::path path) : path_(std::move(path)) {
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) throw_errno(errno, "cannot create", path_);
}

OutputFd::~OutputFd() {
  if (fd_ >= 0) ::close(fd_);
}

void OutputFd::write_all(std::string_view bytes) {
  if (fd_ < 0) throw_errno(EBADF, "write to closed file", path_);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw_errno(errno, "cannot write", path_);
    }
    done += static_cast<std::size_t>(n);
  }
}

void OutputFd::close() {
  if (fd_ < 0) return;
  int rc = ::close(fd_);
  int error = errno;
  fd_ = -1;
  if (rc != 0 && error != EINTR) throw_errno(error, "cannot close", path_);
}

}  // namespace reports
