#pragma once
// Files and folders: whole-file reads, files read piece by piece, file digests, atomic replacement,
// files written from the start, appended to or made new, copies to a new file, and folders made with
// the right access.
//
// Linux: every descriptor is opened O_CLOEXEC and every call is retried after EINTR. Failures are
// std::system_error (std::filesystem::filesystem_error for folders) carrying the errno and naming
// the path: "cannot <action> '<path>'".
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/native_handle.h"

namespace platform {

// All bytes of a file.
std::string read_file(const std::filesystem::path& path);

// Whether a copy keeps the source's access and modification times or takes the time of copying.
enum class CopyTimes { fresh, kept };

// A file held open for reading raw bytes. Move-only; closed by its destructor.
class InputFile {
 public:
  explicit InputFile(std::filesystem::path path);

  const std::filesystem::path& path() const noexcept { return path_; }
  // Up to `count` bytes; fewer only at the end of the file (none there).
  std::string read(std::size_t count);

 private:
  friend void copy_to_new_file(const std::filesystem::path& from, const std::filesystem::path& to,
                               std::filesystem::perms permissions, CopyTimes times);
  std::filesystem::path path_;
  UniqueHandle file_;
};

// The SHA-256 of a file's bytes as 64 lower-case hex digits.
std::string file_sha256(const std::filesystem::path& path);

// Copies `from` into a new file `to` with exactly `permissions` (the umask does not apply), forces
// it to disk and closes it. An existing `to`, a link among them, is never written: EEXIST. A failed
// copy leaves what was written of `to` behind.
void copy_to_new_file(const std::filesystem::path& from, const std::filesystem::path& to,
                      std::filesystem::perms permissions, CopyTimes times = CopyTimes::fresh);

// Writes tmp_path_for(path), flushes, fsyncs and renames it over `path`, then fsyncs the folder so
// that the rename itself survives a power cut. On a failure before the rename the target is
// untouched and the temporary removed. The new file has mode 0666 less the umask.
void write_atomic(const std::filesystem::path& path, std::string_view bytes);

// The temporary neighbour used by write_atomic: same folder, the extension replaced by ".tmp"
// ("preferences.dat" -> "preferences.tmp", "a" -> "a.tmp"); a target that already ends in ".tmp"
// gets ".tmp" added ("x.tmp" -> "x.tmp.tmp") so that it is never its own temporary.
std::filesystem::path tmp_path_for(const std::filesystem::path& path);

// Appends bytes to a file (created when missing, mode 0600 less the umask).
void append_file(const std::filesystem::path& path, std::string_view bytes);

// Forces the folder holding `path` to disk, so that a rename or a new name in it survives a power
// cut. A file system that cannot sync folders counts as done.
void sync_folder_of(const std::filesystem::path& path);

// Renames `from` over `to` in one step.
void rename_over(const std::filesystem::path& from, const std::filesystem::path& to);

// Renames `from` to `to` unless `to` exists, which is never replaced: false when it exists, true
// when renamed; any other failure throws std::system_error.
bool rename_if_free(const std::filesystem::path& from, const std::filesystem::path& to);

// A file held open for writing raw bytes. Move-only; closed by its destructor, where a failure is
// dropped (call close() to see it).
class OutputFile {
 public:
  enum class Mode {
    truncate,    // created or emptied, mode 0666 less the umask
    append,      // created when missing with mode 0600 less the umask; every write lands at the end
    create_new,  // created with mode 0600 less the umask; an existing file or link fails (EEXIST)
  };

  OutputFile(std::filesystem::path path, Mode mode);

  bool is_open() const noexcept { return static_cast<bool>(file_); }
  const std::filesystem::path& path() const noexcept { return path_; }
  // Writes every byte, in as few system writes as the system allows (one for a regular file).
  // On a closed file it fails with EBADF.
  void write_all(std::string_view bytes);
  // Forces what was written to disk. A file that cannot be synced (EINVAL) counts as done.
  void sync();
  // Closes once and reports a failed close (a delayed write error shows up here).
  void close();

 private:
  std::filesystem::path path_;
  Mode mode_;
  UniqueHandle file_;
};

// A Windows drive path such as "D:/..." or "d:\\...". No such drive exists here, so a folder named
// so is not available (callers take their fallback); it is never taken as a relative folder "D:".
bool is_drive_path(std::string_view text);

// Who may use a new folder.
enum class FolderAccess {
  owner_only,  // mode 0700
  usual,       // mode 0777 less the umask
};

// Creates one folder (its parent must exist). Throws std::filesystem::filesystem_error with the
// text "cannot create <what>", also when the folder already exists unless `existing_ok`.
void create_folder(const std::filesystem::path& path, FolderAccess access, bool existing_ok = false,
                   std::string_view what = "folder");

}  // namespace platform
