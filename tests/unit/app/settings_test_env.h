#pragma once
// A private temporary world for the settings tests: LOCALAPPDATA, XDG_DATA_HOME and XDG_CONFIG_HOME
// point into a fresh folder (so data-protection keys never touch the real home), the program
// folder is overridden to it, and everything is put back and removed at the end.
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "platform/paths.h"
#include "support/test_env.h"

namespace qf_test {

class SettingsEnv {
 public:
  SettingsEnv() { platform::set_program_root_override(root() / "program"); }
  ~SettingsEnv() { platform::set_program_root_override({}); }
  SettingsEnv(const SettingsEnv&) = delete;
  SettingsEnv& operator=(const SettingsEnv&) = delete;

  const std::filesystem::path& root() const { return folder_.path(); }
  std::filesystem::path data_folder() const { return root() / "local" / "QUORVA_FISH"; }
  std::filesystem::path program_folder() const { return root() / "program"; }

  // Writes `bytes` to `path`, creating its folder.
  static void put(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    platform::write_atomic(path, bytes);
  }

 private:
  test_support::TempFolder folder_{"qf_settings"};
  test_support::ScopedEnv local_app_data_{"LOCALAPPDATA", (root() / "local").string()};
  test_support::ScopedEnv xdg_data_{"XDG_DATA_HOME", (root() / "xdg-data").string()};
  test_support::ScopedEnv xdg_config_{"XDG_CONFIG_HOME", (root() / "xdg-config").string()};
};

}  // namespace qf_test
