#include "core/files.h"

#include "support/test_env.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <system_error>

namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:

  // The text of the std::system_error thrown by `action` (empty when nothing is thrown).
  template <class Action>
  static std::string system_error_text(Action action) {
    try {
      action();
    } catch (const std::system_error& error) {
      return error.what();
    }
    return {};
  }

  test_support::TempFolder folder_{"qf-files"};
  const fs::path dir_ = folder_.path();
};

TEST_F(FilesTest, WriteAtomicReplacesContentAndLeavesNoTemporary) {
  const fs::path target = dir_ / "statistics.json";
  core::write_atomic(target, "first version, longer");
  core::write_atomic(target, "second");
  EXPECT_EQ(core::read_file(target), "second");
  core::write_atomic(target, "");
  EXPECT_EQ(core::read_file(target), "");
  EXPECT_FALSE(fs::exists(dir_ / "statistics.tmp"));
}

TEST_F(FilesTest, TemporaryNeighbourNames) {
  EXPECT_EQ(core::tmp_path_for("/d/preferences.dat"), fs::path("/d/preferences.tmp"));
  EXPECT_EQ(core::tmp_path_for("/d/a"), fs::path("/d/a.tmp"));
  EXPECT_EQ(core::tmp_path_for("/d/a.tar.gz"), fs::path("/d/a.tar.tmp"));
  EXPECT_EQ(core::tmp_path_for("/d/.hidden"), fs::path("/d/.hidden.tmp"));
  // A target that already ends in ".tmp" must not be its own temporary.
  EXPECT_EQ(core::tmp_path_for("/d/x.tmp"), fs::path("/d/x.tmp.tmp"));
}

TEST_F(FilesTest, WriteAtomicToTmpNamedTargetStillReplacesWhole) {
  const fs::path target = dir_ / "x.tmp";
  core::write_atomic(target, "one");
  core::write_atomic(target, "two");
  EXPECT_EQ(core::read_file(target), "two");
  EXPECT_FALSE(fs::exists(dir_ / "x.tmp.tmp"));
}

TEST_F(FilesTest, FailedRenameKeepsTargetAndRemovesTemporary) {
  // A folder in the target's place cannot be replaced by a file: the rename fails.
  const fs::path target = dir_ / "state.json";
  fs::create_directory(target);
  core::write_atomic(target / "inside.json", "kept");

  const std::string text = system_error_text([&] { core::write_atomic(target, "new"); });
  EXPECT_NE(text.find(target.string()), std::string::npos) << text;
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_EQ(core::read_file(target / "inside.json"), "kept");
  EXPECT_FALSE(fs::exists(dir_ / "state.tmp"));
}

TEST_F(FilesTest, FailuresNameThePath) {
  const fs::path missing_folder = dir_ / "no-such-folder" / "file.json";
  EXPECT_NE(system_error_text([&] { core::write_atomic(missing_folder, "x"); }).find("no-such-folder"),
            std::string::npos);
  EXPECT_NE(system_error_text([&] { core::read_file(dir_ / "absent.json"); }).find("absent.json"),
            std::string::npos);
  EXPECT_NE(system_error_text([&] { core::read_file(dir_); }).find(dir_.string()), std::string::npos);
  EXPECT_NE(system_error_text([&] { core::append_file(missing_folder, "x"); }).find("no-such-folder"),
            std::string::npos);
}

TEST_F(FilesTest, ReadFileKeepsEveryByte) {
  std::string bytes;
  for (int i = 0; i < 200000; ++i) bytes += static_cast<char>(i * 7);
  core::write_atomic(dir_ / "blob.bin", bytes);
  EXPECT_EQ(core::read_file(dir_ / "blob.bin"), bytes);
}

TEST_F(FilesTest, AppendCreatesPrivateFileAndKeepsCrLf) {
  const fs::path log = dir_ / "run.log";
  core::append_file(log, core::to_crlf("first\n"));
  core::append_file(log, core::to_crlf("second\nthird\n"));
  EXPECT_EQ(core::read_file(log), "first\r\nsecond\r\nthird\r\n");
  struct stat info {};
  ASSERT_EQ(stat(log.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0077, 0u);
}

TEST_F(FilesTest, AppendOnlyFileIsCloseOnExec) {
  core::AppendOnlyFile file(dir_ / "held.log");
  file.append("a");
  bool found_cloexec = false;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ignored;
    if (fs::read_symlink(entry.path(), ignored) == dir_ / "held.log") {
      const int fd = std::atoi(entry.path().filename().c_str());
      found_cloexec = (fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0;
    }
  }
  EXPECT_TRUE(found_cloexec);
}

TEST(ToCrLf, TurnsEveryLineEndIntoCrLfOnce) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"a", "a"},
      {"a\nb\n", "a\r\nb\r\n"},
      {"a\r\nb", "a\r\nb"},
      {"a\rb", "a\r\nb"},
      {"\n\n", "\r\n\r\n"},
      {"\r\r\n", "\r\n\r\n"},
      {"\n\r", "\r\n\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(core::to_crlf(c.in), c.out) << c.in;
}

}  // namespace
