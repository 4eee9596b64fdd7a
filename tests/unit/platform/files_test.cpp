// Files and folders of the platform base: atomic replacement, reads, appends, the output file, the
// drive-path rule and new folders' access.
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <system_error>

#include "core/files.h"
#include "support/test_env.h"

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
  platform::write_atomic(target, "first version, longer");
  platform::write_atomic(target, "second");
  EXPECT_EQ(platform::read_file(target), "second");
  platform::write_atomic(target, "");
  EXPECT_EQ(platform::read_file(target), "");
  EXPECT_FALSE(fs::exists(dir_ / "statistics.tmp"));
}

TEST_F(FilesTest, TemporaryNeighbourNames) {
  EXPECT_EQ(platform::tmp_path_for("/d/preferences.dat"), fs::path("/d/preferences.tmp"));
  EXPECT_EQ(platform::tmp_path_for("/d/a"), fs::path("/d/a.tmp"));
  EXPECT_EQ(platform::tmp_path_for("/d/a.tar.gz"), fs::path("/d/a.tar.tmp"));
  EXPECT_EQ(platform::tmp_path_for("/d/.hidden"), fs::path("/d/.hidden.tmp"));
  // A target that already ends in ".tmp" must not be its own temporary.
  EXPECT_EQ(platform::tmp_path_for("/d/x.tmp"), fs::path("/d/x.tmp.tmp"));
}

TEST_F(FilesTest, WriteAtomicToTmpNamedTargetStillReplacesWhole) {
  const fs::path target = dir_ / "x.tmp";
  platform::write_atomic(target, "one");
  platform::write_atomic(target, "two");
  EXPECT_EQ(platform::read_file(target), "two");
  EXPECT_FALSE(fs::exists(dir_ / "x.tmp.tmp"));
}

TEST_F(FilesTest, FailedRenameKeepsTargetAndRemovesTemporary) {
  // A folder in the target's place cannot be replaced by a file: the rename fails.
  const fs::path target = dir_ / "state.json";
  fs::create_directory(target);
  platform::write_atomic(target / "inside.json", "kept");

  const std::string text = system_error_text([&] { platform::write_atomic(target, "new"); });
  EXPECT_NE(text.find(target.string()), std::string::npos) << text;
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_EQ(platform::read_file(target / "inside.json"), "kept");
  EXPECT_FALSE(fs::exists(dir_ / "state.tmp"));
}

TEST_F(FilesTest, RenameIfFreeNeverReplaces) {
  const fs::path store = dir_ / "trophies.json";
  const fs::path copy = dir_ / "trophies.json.old";
  platform::write_atomic(store, "first");
  EXPECT_TRUE(platform::rename_if_free(store, copy));
  platform::write_atomic(store, "second");
  EXPECT_FALSE(platform::rename_if_free(store, copy));
  EXPECT_EQ(platform::read_file(copy), "first");
  EXPECT_EQ(platform::read_file(store), "second");
  EXPECT_NE(system_error_text([&] { platform::rename_if_free(dir_ / "absent", copy); }).find("absent"),
            std::string::npos);
}

TEST_F(FilesTest, FailuresNameThePath) {
  const fs::path missing_folder = dir_ / "no-such-folder" / "file.json";
  EXPECT_NE(system_error_text([&] { platform::write_atomic(missing_folder, "x"); }).find("no-such-folder"),
            std::string::npos);
  EXPECT_NE(system_error_text([&] { platform::read_file(dir_ / "absent.json"); }).find("absent.json"),
            std::string::npos);
  EXPECT_NE(system_error_text([&] { platform::read_file(dir_); }).find(dir_.string()), std::string::npos);
  EXPECT_NE(system_error_text([&] { platform::append_file(missing_folder, "x"); }).find("no-such-folder"),
            std::string::npos);
}

TEST_F(FilesTest, ReadFileKeepsEveryByte) {
  std::string bytes;
  for (int i = 0; i < 200000; ++i) bytes += static_cast<char>(i * 7);
  platform::write_atomic(dir_ / "blob.bin", bytes);
  EXPECT_EQ(platform::read_file(dir_ / "blob.bin"), bytes);
}

TEST_F(FilesTest, AppendCreatesPrivateFileAndKeepsCrLf) {
  const fs::path log = dir_ / "run.log";
  platform::append_file(log, core::to_crlf("first\n"));
  platform::append_file(log, core::to_crlf("second\nthird\n"));
  EXPECT_EQ(platform::read_file(log), "first\r\nsecond\r\nthird\r\n");
  struct stat info {};
  ASSERT_EQ(stat(log.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0077, 0u);
}

TEST_F(FilesTest, OutputFileIsCloseOnExec) {
  platform::OutputFile file(dir_ / "held.log", platform::OutputFile::Mode::append);
  file.write_all("a");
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

TEST_F(FilesTest, OutputFileTruncatesAndReportsWritesAfterClose) {
  const fs::path path = dir_ / "events.jsonl";
  platform::write_atomic(path, "older and longer");
  platform::OutputFile file(path, platform::OutputFile::Mode::truncate);
  file.write_all("new");
  file.close();
  file.close();  // once only
  EXPECT_FALSE(file.is_open());
  EXPECT_EQ(platform::read_file(path), "new");
  EXPECT_EQ(system_error_text([&] { file.write_all("x"); }),
            "write to closed file '" + path.string() + "': " + std::system_category().message(EBADF));
}

TEST(DrivePath, IsNeverARelativeFolder) {
  const struct {
    const char* text;
    bool drive;
  } cases[] = {{"D:/reports", true}, {"d:\\reports", true}, {"Z:", true},       {"D", false},
               {"1:/x", false},      {"/D:/x", false},      {"reports", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(platform::is_drive_path(c.text), c.drive) << c.text;
}

TEST_F(FilesTest, NewFoldersGetTheirAccess) {
  const fs::path own = dir_ / "own";
  platform::create_folder(own, platform::FolderAccess::owner_only);
  struct stat info {};
  ASSERT_EQ(stat(own.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  platform::create_folder(own, platform::FolderAccess::owner_only, true);
  try {
    platform::create_folder(own, platform::FolderAccess::usual, false, "session folder");
    ADD_FAILURE() << "an existing folder was created again";
  } catch (const fs::filesystem_error& error) {
    EXPECT_EQ(error.code(), std::errc::file_exists);
    EXPECT_NE(std::string(error.what()).find("cannot create session folder"), std::string::npos) << error.what();
  }
}

}  // namespace
