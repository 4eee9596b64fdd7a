#include "platform/data_protection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "core/crypto.h"
#include "platform/platform_error.h"
#include "platform_test_env.h"

namespace fs = std::filesystem;
using platform_test::ScopedEnv;
using platform_test::TempFolder;

namespace {

constexpr const char* kKeyFile = "data-protection.key";
constexpr std::size_t kOverhead = 5 + 12 + 16;  // magic, nonce, tag

struct Failure {
  std::string code;
  int error_number = 0;
};

Failure failure_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const platform::PlatformError& error) {
    return {error.code(), error.error_number()};
  }
  return {"no error", 0};
}

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

void write_file(const fs::path& path, const std::string& bytes, mode_t mode) {
  std::ofstream(path, std::ios::binary) << bytes;
  fs::permissions(path, static_cast<fs::perms>(mode));
}

class DataProtectionTest : public ::testing::Test {
 protected:
  fs::path key_folder() const { return temp_.path() / "config" / "QUORVA_FISH"; }

  TempFolder temp_;
  std::unique_ptr<platform::DataProtection> protection_ = platform::make_data_protection(key_folder());
};

}  // namespace

TEST_F(DataProtectionTest, RoundTripsAnyBytes) {
  for (const std::string& data :
       {std::string(), std::string("{\"a\": 1}"), std::string("\0\xff\x80 zero", 8), std::string(100000, 'x')}) {
    const std::string blob = protection_->protect(data);
    EXPECT_EQ(blob.size(), data.size() + kOverhead);
    EXPECT_EQ(blob.substr(0, 5), "QFDP1");
    EXPECT_EQ(protection_->unprotect(blob), data);
  }
  EXPECT_NE(protection_->protect("same"), protection_->protect("same"));  // fresh nonce every time
  // A new object reads the same key file.
  const std::string blob = protection_->protect("kept");
  EXPECT_EQ(platform::make_data_protection(key_folder())->unprotect(blob), "kept");
}

TEST_F(DataProtectionTest, CreatesAPrivateKeyFileAndNothingElse) {
  protection_->protect("x");
  EXPECT_EQ(mode_of(key_folder()), 0700u);
  EXPECT_EQ(mode_of(key_folder() / kKeyFile), 0600u);
  EXPECT_EQ(fs::file_size(key_folder() / kKeyFile), 32u);
  EXPECT_EQ(std::distance(fs::directory_iterator(key_folder()), fs::directory_iterator()), 1);
}

TEST_F(DataProtectionTest, TightensAnOpenKeyFolder) {
  fs::create_directories(key_folder());
  fs::permissions(key_folder(), static_cast<fs::perms>(0755));
  protection_->protect("x");
  EXPECT_EQ(mode_of(key_folder()), 0700u);
}

TEST_F(DataProtectionTest, RefusesEverythingItDidNotProtect) {
  const std::string blob = protection_->protect("{\"token\": \"secret\"}");
  auto flipped = [&](std::size_t at) {
    std::string copy = blob;
    copy[at] ^= 0x01;
    return copy;
  };
  TempFolder elsewhere;
  const std::string foreign = platform::make_data_protection(elsewhere.path())->protect("{\"token\": \"secret\"}");

  struct Case {
    const char* what;
    std::string bytes;
    int error_number;
  };
  const Case cases[] = {
      {"damaged tag", flipped(blob.size() - 1), EBADMSG},
      {"damaged ciphertext", flipped(5 + 12), EBADMSG},
      {"damaged nonce", flipped(5), EBADMSG},
      {"damaged magic", flipped(0), EINVAL},
      {"truncated by one byte", blob.substr(0, blob.size() - 1), EBADMSG},
      {"shorter than the layout", blob.substr(0, kOverhead - 1), EINVAL},
      {"extended by one byte", blob + "x", EBADMSG},
      {"plain JSON", "{\"token\": \"secret\"}", EINVAL},
      {"random bytes", core::crypto::random_bytes(200), EINVAL},
      {"random bytes behind the magic", "QFDP1" + core::crypto::random_bytes(100), EBADMSG},
      {"empty", "", EINVAL},
      {"protected under another key", foreign, EBADMSG},
  };
  for (const Case& c : cases) {
    const Failure failure = failure_of([&] { protection_->unprotect(c.bytes); });
    EXPECT_EQ(failure.code, "unprotect_failed") << c.what;
    EXPECT_EQ(failure.error_number, c.error_number) << c.what;
  }
}

TEST_F(DataProtectionTest, UnprotectWithoutAKeyFailsAndCreatesNone) {
  TempFolder elsewhere;
  const std::string foreign = platform::make_data_protection(elsewhere.path())->protect("x");
  const Failure failure = failure_of([&] { protection_->unprotect(foreign); });
  EXPECT_EQ(failure.code, "unprotect_failed");
  EXPECT_EQ(failure.error_number, ENOENT);
  EXPECT_FALSE(fs::exists(key_folder() / kKeyFile));
}

TEST_F(DataProtectionTest, RefusesAnUntrustworthyKeyFile) {
  const std::string blob = protection_->protect("x");
  const fs::path key_path = key_folder() / kKeyFile;
  std::string key;
  {
    std::ifstream in(key_path, std::ios::binary);
    key.assign(std::istreambuf_iterator<char>(in), {});
  }
  const fs::path real_key = key_folder().parent_path() / "real.key";
  write_file(real_key, key, 0600);

  struct Case {
    const char* what;
    std::function<void()> prepare;
    int error_number;
  };
  const Case cases[] = {
      {"symbolic link", [&] { fs::create_symlink(real_key, key_path); }, ELOOP},
      {"readable by others", [&] { write_file(key_path, key, 0644); }, EPERM},
      {"read-only for the owner", [&] { write_file(key_path, key, 0400); }, EPERM},
      {"31 bytes", [&] { write_file(key_path, key.substr(1), 0600); }, EINVAL},
      {"33 bytes", [&] { write_file(key_path, key + "x", 0600); }, EINVAL},
      {"a folder", [&] { fs::create_directory(key_path); }, EINVAL},
  };
  for (const Case& c : cases) {
    fs::remove(key_path);
    c.prepare();
    const Failure protect = failure_of([&] { protection_->protect("x"); });
    EXPECT_EQ(protect.code, "protect_failed") << c.what;
    EXPECT_EQ(protect.error_number, c.error_number) << c.what;
    const Failure unprotect = failure_of([&] { protection_->unprotect(blob); });
    EXPECT_EQ(unprotect.code, "unprotect_failed") << c.what;
    EXPECT_EQ(unprotect.error_number, c.error_number) << c.what;
  }
  fs::remove(key_path);
  write_file(key_path, key, 0600);
  EXPECT_EQ(protection_->unprotect(blob), "x");
}

TEST_F(DataProtectionTest, RefusesAKeyFileOfAnotherUser) {
  const std::string blob = protection_->protect("x");
  const fs::path key_path = key_folder() / kKeyFile;
  constexpr uid_t kOtherUser = 65534;
  if (::chown(key_path.c_str(), kOtherUser, static_cast<gid_t>(-1)) != 0) {
    GTEST_SKIP() << "giving a file away needs privileges";
  }
  const Failure failure = failure_of([&] { protection_->unprotect(blob); });
  EXPECT_EQ(failure.code, "unprotect_failed");
  EXPECT_EQ(failure.error_number, EPERM);
}

TEST_F(DataProtectionTest, RefusesAKeyFolderThatIsALink) {
  fs::create_directories(key_folder().parent_path() / "real");
  fs::create_directory_symlink(key_folder().parent_path() / "real", key_folder());
  const Failure failure = failure_of([&] { protection_->protect("x"); });
  EXPECT_EQ(failure.code, "protect_failed");
  EXPECT_EQ(failure.error_number, ENOTDIR);
}

TEST(DataProtectionKeyFolder, FollowsXdgConfigHome) {
  ScopedEnv home("HOME", "/home/tester");
  {
    ScopedEnv config("XDG_CONFIG_HOME", "/xdg/config");
    EXPECT_EQ(platform::default_key_folder(), "/xdg/config/QUORVA_FISH");
  }
  for (const std::optional<std::string>& ignored :
       {std::optional<std::string>("relative"), std::optional<std::string>()}) {
    ScopedEnv config("XDG_CONFIG_HOME", ignored);
    EXPECT_EQ(platform::default_key_folder(), "/home/tester/.config/QUORVA_FISH");
  }
}
