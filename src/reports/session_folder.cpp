#include "reports/session_folder.h"

#include <system_error>

#include "core/crypto.h"
#include "core/errors.h"
#include "platform/files.h"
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
  std::error_code error;
  const fs::file_status status = fs::symlink_status(root, error);
  if (fs::is_symlink(status))
    throw core::CodedError("report_root_symlink", "report root is a symbolic link: " + root.string());
  if (fs::exists(status)) return;  // a folder (or a file, which the session folder's creation then refuses)
  if (status.type() != fs::file_type::not_found) throw fs::filesystem_error("cannot inspect report root", root, error);
  if (root.has_parent_path()) fs::create_directories(root.parent_path());
  platform::create_folder(root, platform::FolderAccess::owner_only, true, "report root");
}

}  // namespace

fs::path create_session_folder(const fs::path& root, const core::WallClock& wall) {
  if (platform::is_drive_path(root.string()))
    throw fs::filesystem_error("report drive is not available", root, std::make_error_code(std::errc::no_such_device));
  make_root(root);
  fs::path folder = root / (utc_folder_stamp(wall.epoch_seconds()) + "_" + random_hex6());
  platform::create_folder(folder, platform::FolderAccess::usual, false, "session folder");
  return folder;
}

}  // namespace reports
