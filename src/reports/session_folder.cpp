#include "reports/session_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "core/crypto.h"
#include "core/errors.h"
#include "reports/text_forms.h"

namespace reports {
namespace {

namespace fs = std::filesystem;

std::string random_hex6() {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string bytes = core::crypto::random_bytes(3);
  std::string out;
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0F];
  }
  return out;
}

void make_root(const fs::path& root) {
  struct stat st {};
  if (::lstat(root.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode))
      throw core::CodedError("report_root_symlink", "report root is a symbolic link: " + root.string());
    return;  // an existing folder (or a file, which the session folder's creation then refuses)
  }
  if (errno != ENOENT) throw fs::filesystem_error("cannot inspect report root", root, std::error_code(errno, std::generic_category()));
  if (root.has_parent_path()) fs::create_directories(root.parent_path());
  if (::mkdir(root.c_str(), 0700) != 0 && errno != EEXIST)
    throw fs::filesystem_error("cannot create report root", root, std::error_code(errno, std::generic_category()));
}

}  // namespace

bool is_drive_path(std::string_view text) {
  return text.size() >= 2 && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z')) &&
         text[1] == ':';
}

fs::path create_session_folder(const fs::path& root, const core::WallClock& wall) {
  if (is_drive_path(root.string()))
    throw fs::filesystem_error("report drive is not available", root,
                               std::make_error_code(std::errc::no_such_device));
  make_root(root);
  fs::path folder = root / (utc_folder_stamp(wall.epoch_seconds()) + "_" + random_hex6());
  if (::mkdir(folder.c_str(), 0777) != 0)
    throw fs::filesystem_error("cannot create session folder", folder, std::error_code(errno, std::generic_category()));
  return folder;
}

}  // namespace reports
