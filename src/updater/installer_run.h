#pragma once
// One run of the installer: verify the download, wait for the old program, swap the program file
// through a backup, start the new program and wait for its ready signal, or roll back.
#include <string>
#include <vector>

#include "updater/installer_system.h"

namespace updater {

// Exit codes (the code of the last stage).
inline constexpr int kExitInstalled = 0;
inline constexpr int kExitBadCommandLine = 2;

// `arguments`: the whole command line, element 0 the installer itself; 7 or 9 elements.
int run_installer(const std::vector<std::string>& arguments, InstallerSystem& system);

// The status line: {"stage":"…","code":…,"winerror":…,"nonce":"…"} without a line end.
std::string status_line(const std::string& stage, int code, unsigned long winerror, const std::string& nonce);

}  // namespace updater
