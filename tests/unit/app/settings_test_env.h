#pragma once
// A private temporary world for the settings tests: LOCALAPPDATA, XDG_DATA_HOME and XDG_CONFIG_HOME
// point into a fresh folder (so data-protection keys never touch the real home), the program
// folder is overridden to it, and everything is put back and removed at the end.
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "core/files.h"
#include "platform/paths.h"

namespace qf_test {

class SettingsEnv {
 public:
  SettingsEnv() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qf_settings_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    for (const char* name : {"LOCALAPPDATA", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
      const char* value = ::getenv(name);
      saved_[name] = value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }
    set_env("LOCALAPPDATA", (root_ / "local").string());
    set_env("XDG_DATA_HOME", (root_ / "xdg-data").string());
    set_env("XDG_CONFIG_HOME", (root_ / "xdg-config").string());
    platform::set_program_root_override(root_ / "program");
  }
  ~SettingsEnv() {
    platform::set_program_root_override({});
    for (const auto& [name, value] : saved_) set_env(name.c_str(), value);
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  SettingsEnv(const SettingsEnv&) = delete;
  SettingsEnv& operator=(const SettingsEnv&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path data_folder() const { return root_ / "local" / "QUORVA_FISH"; }
  std::filesystem::path program_folder() const { return root_ / "program"; }

  static void set_env(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }

  // Writes `bytes` to `path`, creating its folder.
  static void put(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    core::write_atomic(path, bytes);
  }

 private:
  std::filesystem::path root_;
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace qf_test
