#pragma once
// The per-run session folder under a report root.
#include <filesystem>
#include <string_view>

#include "core/clock.h"

namespace reports {

// Creates <root>/<UTC %Y-%m-%d_%H-%M-%SZ>_<6 random hex digits> and gives its path.
// - a drive-path root fails with a file-system error (std::filesystem::filesystem_error);
// - a root that is a symbolic link is refused with CodedError "report_root_symlink" (not a
//   file-system error, so no fallback is taken);
// - a missing root is created with mode 0700 (its missing parents with the default mode);
// - an existing session folder of the same name fails with the file-system error.
std::filesystem::path create_session_folder(const std::filesystem::path& root, const core::WallClock& wall);

}  // namespace reports
