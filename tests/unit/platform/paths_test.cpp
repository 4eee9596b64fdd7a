#include "platform/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>

#include "platform_test_env.h"

namespace fs = std::filesystem;
using platform_test::ScopedEnv;
using platform_test::TempFolder;

TEST(LocalAppData, FollowsTheEnvironment) {
  struct Case {
    std::optional<std::string> local_app_data;
    std::optional<std::string> xdg_data_home;
    fs::path expected;
  };
  const Case cases[] = {
      {"/srv/appdata", "/xdg/data", "/srv/appdata"},
      {"", "/xdg/data", ""},  // set but empty: taken as it is
      {"relative/data", std::nullopt, "relative/data"},
      {std::nullopt, "/xdg/data", "/xdg/data"},
      {std::nullopt, "relative/xdg", "/home/tester/.local/share"},  // relative values are ignored
      {std::nullopt, "", "/home/tester/.local/share"},
      {std::nullopt, std::nullopt, "/home/tester/.local/share"},
  };
  ScopedEnv home("HOME", "/home/tester");
  for (const Case& c : cases) {
    ScopedEnv local("LOCALAPPDATA", c.local_app_data);
    ScopedEnv xdg("XDG_DATA_HOME", c.xdg_data_home);
    EXPECT_EQ(platform::local_app_data(), c.expected) << "LOCALAPPDATA=" << c.local_app_data.value_or("(unset)")
                                                      << " XDG_DATA_HOME=" << c.xdg_data_home.value_or("(unset)");
  }
}

TEST(LocalAppData, WithoutHomeUsesTheAccountEntry) {
  ScopedEnv local("LOCALAPPDATA", std::nullopt);
  ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
  ScopedEnv home("HOME", std::nullopt);
  const fs::path root = platform::local_app_data();
  EXPECT_TRUE(root.is_absolute()) << root;
  EXPECT_EQ(root.filename(), "share");
}

TEST(ProcessExecutable, IsThisTestProgram) {
  const fs::path exe = platform::process_executable();
  EXPECT_TRUE(exe.is_absolute());
  EXPECT_EQ(exe.filename(), "test_platform_basics");
  EXPECT_TRUE(platform::same_file(exe, "/proc/self/exe"));
}

TEST(ProgramRoot, IsTheProgramFolderUnlessOverridden) {
  const fs::path folder = platform::process_executable().parent_path();
  EXPECT_EQ(platform::program_root(), folder);
  platform::set_program_root_override("/opt/elsewhere");
  EXPECT_EQ(platform::program_root(), "/opt/elsewhere");
  platform::set_program_root_override({});
  EXPECT_EQ(platform::program_root(), folder);
}

TEST(SameFile, ComparesDeviceAndInode) {
  TempFolder temp;
  const fs::path file = temp.path() / "file";
  const fs::path other = temp.path() / "other";
  std::ofstream(file) << "same text";
  std::ofstream(other) << "same text";
  fs::create_hard_link(file, temp.path() / "hard");
  fs::create_symlink(file, temp.path() / "soft");

  EXPECT_TRUE(platform::same_file(file, file));
  EXPECT_TRUE(platform::same_file(file, temp.path() / "hard"));
  EXPECT_TRUE(platform::same_file(temp.path() / "soft", file));
  EXPECT_TRUE(platform::same_file(file, temp.path() / "." / "file"));
  EXPECT_FALSE(platform::same_file(file, other));
  EXPECT_FALSE(platform::same_file(file, temp.path() / "missing"));
  EXPECT_FALSE(platform::same_file(temp.path() / "missing", temp.path() / "missing"));
}
