// Files and folders of the platform base: atomic replacement, reads, input files, digests, copies
// to a new file, appends, the output file, the drive-path rule and new folders' access.
#include "platform/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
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

TEST_F(FilesTest, InputFileReadsInPiecesAndNamesThePathOfAFailure) {
  platform::write_atomic(dir_ / "five.bin", "12345");
  platform::InputFile five(dir_ / "five.bin");
  EXPECT_EQ(five.read(2), "12");
  EXPECT_EQ(five.read(10), "345");
  EXPECT_EQ(five.read(10), "");

  const struct {
    fs::path path;
    std::errc error;
    std::string text;
  } failures[] = {
      {dir_ / "absent.bin", std::errc::no_such_file_or_directory, "cannot open '" + (dir_ / "absent.bin").string()},
      {dir_, std::errc::is_a_directory, "cannot read '" + dir_.string()},
  };
  for (const auto& c : failures) {
    try {
      platform::InputFile(c.path).read(1);
      ADD_FAILURE() << c.path << " was read";
    } catch (const std::system_error& error) {
      EXPECT_EQ(error.code(), c.error) << c.path;
      EXPECT_EQ(std::string(error.what()).rfind(c.text, 0), 0u) << error.what();
    }
  }
}

TEST_F(FilesTest, FileSha256OfKnownContents) {
  const struct {
    std::string bytes;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // One read block exactly, and one byte past it.
      {std::string(1 << 20, 'a'), "9bc1b2a288b26af7257a36277ae3816a7d4f16e89c1e7e77d0a5c48bad62b360"},
      {std::string((1 << 20) + 1, 'a'), "4a3f0c0c213adea174f9a3d4c13177315b588bdb2e9c1012d3d0bf0453ca0f6a"},
  };
  for (const auto& c : cases) {
    platform::write_atomic(dir_ / "known.bin", c.bytes);
    EXPECT_EQ(platform::file_sha256(dir_ / "known.bin"), c.digest) << c.bytes.size() << " bytes";
  }
  EXPECT_NE(system_error_text([&] { platform::file_sha256(dir_ / "absent.bin"); }).find("absent.bin"),
            std::string::npos);
}

TEST_F(FilesTest, CopyToNewFileKeepsBytesAndTakesExactlyTheMode) {
  const auto old_stamp = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
  const struct {
    std::size_t size;
    fs::perms mode;
    platform::CopyTimes times;
  } cases[] = {
      {0, fs::perms::owner_read | fs::perms::owner_write, platform::CopyTimes::fresh},
      {3, fs::perms::owner_all, platform::CopyTimes::kept},
      // Across block ends; group and others' write would fall to a usual umask.
      {64 * 1024, fs::perms::all, platform::CopyTimes::fresh},
      {200001, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_exec, platform::CopyTimes::kept},
  };
  int n = 0;
  for (const auto& c : cases) {
    std::string bytes;
    for (std::size_t i = 0; i < c.size; ++i) bytes += static_cast<char>(i * 31 + 7);
    const fs::path from = dir_ / ("source" + std::to_string(n));
    const fs::path to = dir_ / ("copy" + std::to_string(n++));
    platform::write_atomic(from, bytes);
    fs::last_write_time(from, old_stamp);

    platform::copy_to_new_file(from, to, c.mode, c.times);
    EXPECT_EQ(platform::read_file(to), bytes) << c.size;
    EXPECT_EQ(fs::status(to).permissions(), c.mode) << c.size;
    EXPECT_EQ(fs::last_write_time(to) == old_stamp, c.times == platform::CopyTimes::kept) << c.size;
  }
}

TEST_F(FilesTest, NewFilesRefuseAnExistingNameOrLink) {
  const fs::path from = dir_ / "source.bin";
  const fs::path taken = dir_ / "taken.bin";
  const fs::path link = dir_ / "link.bin";
  platform::write_atomic(from, "new bytes");
  platform::write_atomic(taken, "kept");
  fs::create_symlink(dir_ / "link-target.bin", link);

  for (const fs::path& target : {taken, link}) {
    try {
      platform::copy_to_new_file(from, target, fs::perms::owner_all);
      ADD_FAILURE() << target << " was written";
    } catch (const std::system_error& error) {
      EXPECT_EQ(error.code(), std::errc::file_exists) << target;
    }
    EXPECT_NE(system_error_text([&] { platform::OutputFile(target, platform::OutputFile::Mode::create_new); }), "")
        << target;
  }
  EXPECT_EQ(platform::read_file(taken), "kept");
  EXPECT_FALSE(fs::exists(dir_ / "link-target.bin"));
  // A missing source makes no copy.
  EXPECT_NE(system_error_text([&] {
              platform::copy_to_new_file(dir_ / "absent.bin", dir_ / "copy.bin", fs::perms::owner_all);
            }).find("absent.bin"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "copy.bin"));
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
