#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace platform {
namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

std::system_error file_error(int error_number, const char* action, const std::filesystem::path& path) {
  return std::system_error(error_number, std::generic_category(),
                           std::string("cannot ") + action + " '" + path.string() + "'");
}

UniqueHandle open_file(const std::filesystem::path& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return UniqueHandle(fd);
}

// Writes every byte or returns the errno of the failure (0 on success).
int write_all_to(int fd, std::string_view bytes) {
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

// fsync of an open file: 0, or the errno of the failure. A file that cannot be synced (EINVAL)
// counts as done.
int sync_reporting(const UniqueHandle& file) { return ::fsync(file.get()) != 0 && errno != EINVAL ? errno : 0; }

// Closes now; the errno of a failed close, or 0. EINTR leaves the descriptor closed on Linux.
int close_reporting(UniqueHandle& file) {
  const int result = ::close(file.release());
  return result != 0 && errno != EINTR ? errno : 0;
}

}  // namespace

InputFile::InputFile(std::filesystem::path path) : path_(std::move(path)), file_(open_file(path_, O_RDONLY)) {
  if (!file_) throw file_error(errno, "open", path_);
}

std::string InputFile::read(std::size_t count) {
  std::string out(count, '\0');
  std::size_t filled = 0;
  while (filled < count) {
    const ssize_t got = ::read(file_.get(), out.data() + filled, count - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw file_error(errno, "read", path_);
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  out.resize(filled);
  return out;
}

std::string read_file(const std::filesystem::path& path) {
  InputFile file(path);
  std::string out;
  for (;;) {
    const std::string block = file.read(kBlockSize);
    out += block;
    if (block.size() < kBlockSize) return out;
  }
}

void copy_to_new_file(const std::filesystem::path& from, const std::filesystem::path& to,
                      std::filesystem::perms permissions, CopyTimes times) {
  InputFile in(from);
  const mode_t mode = static_cast<mode_t>(permissions & std::filesystem::perms::mask);
  UniqueHandle out = open_file(to, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
  if (!out) throw file_error(errno, "create", to);
  // The umask must not take bits (the execute bits of a program, say) away. Best effort: a refusal
  // leaves the mode the creation gave.
  ::fchmod(out.get(), mode);
  for (;;) {
    const std::string block = in.read(kBlockSize);
    if (int error_number = write_all_to(out.get(), block)) throw file_error(error_number, "write", to);
    if (block.size() < kBlockSize) break;
  }
  struct stat source {};
  if (times == CopyTimes::kept && ::fstat(in.file_.get(), &source) == 0) {
    const timespec stamps[2] = {source.st_atim, source.st_mtim};
    ::futimens(out.get(), stamps);  // best effort: the bytes are what matters
  }
  if (int error_number = sync_reporting(out)) throw file_error(error_number, "flush", to);
  if (int error_number = close_reporting(out)) throw file_error(error_number, "close", to);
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
  UniqueHandle file = open_file(tmp, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (!file) throw file_error(errno, "create", tmp);

  auto fail = [&tmp](int error_number, const char* action, const std::filesystem::path& subject) {
    std::system_error error = file_error(error_number, action, subject);
    ::unlink(tmp.c_str());
    return error;
  };
  if (int error_number = write_all_to(file.get(), bytes)) throw fail(error_number, "write", tmp);
  if (::fsync(file.get()) != 0) throw fail(errno, "flush", tmp);
  if (int error_number = close_reporting(file)) throw fail(error_number, "close", tmp);
  if (::rename(tmp.c_str(), path.c_str()) != 0) throw fail(errno, "replace", path);
  sync_folder_of(path);
}

void sync_folder_of(const std::filesystem::path& path) {
  const std::filesystem::path parent = path.has_parent_path() ? path.parent_path() : ".";
  const UniqueHandle folder = open_file(parent, O_RDONLY | O_DIRECTORY);
  const int error_number = !folder ? errno : sync_reporting(folder);
  if (error_number != 0) throw file_error(error_number, "flush the folder of", path);
}

void append_file(const std::filesystem::path& path, std::string_view bytes) {
  OutputFile(path, OutputFile::Mode::append).write_all(bytes);
}

void rename_over(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0)
    throw std::system_error(errno, std::generic_category(),
                            "cannot rename to '" + to.string() + "' from '" + from.string() + "'");
}

bool rename_if_free(const std::filesystem::path& from, const std::filesystem::path& to) {
  int result = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  if (result != 0 && errno == EINVAL) {
    // A file system without a no-replace rename: a hard link fails the same way on a taken name.
    result = ::link(from.c_str(), to.c_str());
    if (result == 0) ::unlink(from.c_str());
  }
  if (result == 0) return true;
  if (errno == EEXIST) return false;
  throw std::system_error(errno, std::generic_category(),
                          "cannot rename to '" + to.string() + "' from '" + from.string() + "'");
}

OutputFile::OutputFile(std::filesystem::path path, Mode mode) : path_(std::move(path)), mode_(mode) {
  switch (mode) {
    case Mode::truncate:
      file_ = open_file(path_, O_WRONLY | O_CREAT | O_TRUNC, 0666);
      break;
    case Mode::append:
      file_ = open_file(path_, O_WRONLY | O_APPEND | O_CREAT, 0600);
      break;
    case Mode::create_new:
      file_ = open_file(path_, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
      break;
  }
  if (!file_) throw file_error(errno, mode == Mode::append ? "open" : "create", path_);
}

void OutputFile::write_all(std::string_view bytes) {
  const char* action = mode_ == Mode::append ? "append to" : "write";
  if (!file_) throw std::system_error(EBADF, std::generic_category(), "write to closed file '" + path_.string() + "'");
  if (int error_number = write_all_to(file_.get(), bytes)) throw file_error(error_number, action, path_);
}

void OutputFile::sync() {
  if (!file_) throw std::system_error(EBADF, std::generic_category(), "flush closed file '" + path_.string() + "'");
  if (int error_number = sync_reporting(file_)) throw file_error(error_number, "flush", path_);
}

void OutputFile::close() {
  if (!file_) return;
  if (int error_number = close_reporting(file_)) throw file_error(error_number, "close", path_);
}

bool is_drive_path(std::string_view text) {
  return text.size() >= 2 && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z')) &&
         text[1] == ':';
}

void create_folder(const std::filesystem::path& path, FolderAccess access, bool existing_ok, std::string_view what) {
  const mode_t mode = access == FolderAccess::owner_only ? 0700 : 0777;
  if (::mkdir(path.c_str(), mode) == 0 || (existing_ok && errno == EEXIST)) return;
  throw std::filesystem::filesystem_error("cannot create " + std::string(what), path,
                                          std::error_code(errno, std::generic_category()));
}

}  // namespace platform
