#include "platform/named_mutex.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "platform/platform_error.h"
#include "platform_test_env.h"

namespace fs = std::filesystem;
using platform_test::ScopedEnv;

namespace {

constexpr const char* kName = "Local\\QVFishingScreenBotTk2026";

class NamedMutexTest : public ::testing::Test {
 protected:
  platform_test::NamedObjectFolders folders_;
  const fs::path& runtime_ = folders_.runtime.path();
  const fs::path& data_ = folders_.data.path();
};

}  // namespace

TEST_F(NamedMutexTest, LivesInThePrivateRuntimeFolderUnderASafeName) {
  platform::NamedMutex mutex(kName, data_);
  ASSERT_TRUE(mutex.acquired());
  EXPECT_EQ(mutex.path(), runtime_ / "QUORVA_FISH" / "Local_QVFishingScreenBotTk2026.lock");
  EXPECT_EQ(fs::status(mutex.path().parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);

  platform::NamedMutex hostile("../..\\x/y", data_);
  EXPECT_EQ(hostile.path(), runtime_ / "QUORVA_FISH" / "______x_y.lock");
}

TEST_F(NamedMutexTest, UsesTheFallbackFolderWithoutAnAbsoluteRuntimeFolder) {
  for (const std::optional<std::string>& value :
       {std::optional<std::string>(), std::optional<std::string>("relative")}) {
    ScopedEnv runtime("XDG_RUNTIME_DIR", value);
    platform::NamedMutex mutex(kName, data_ / "data");
    EXPECT_TRUE(mutex.acquired());
    EXPECT_EQ(mutex.path(), data_ / "data" / "Local_QVFishingScreenBotTk2026.lock");
  }
}

TEST_F(NamedMutexTest, OneHolderInThisProcess) {
  {
    platform::NamedMutex first(kName, data_);
    platform::NamedMutex second(kName, data_);
    platform::NamedMutex other_name("Local\\Other", data_);
    EXPECT_TRUE(first.acquired());
    EXPECT_FALSE(second.acquired());
    EXPECT_TRUE(other_name.acquired());
  }
  platform::NamedMutex after(kName, data_);
  EXPECT_TRUE(after.acquired());
}

TEST_F(NamedMutexTest, OneHolderAcrossProcessesUntilTheHolderEnds) {
  int to_parent[2];
  int to_child[2];
  ASSERT_EQ(::pipe(to_parent), 0);
  ASSERT_EQ(::pipe(to_child), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Holds the mutex until the parent has looked, then ends without running any destructor.
    platform::NamedMutex held(kName, data_);
    const char answer = held.acquired() ? 'y' : 'n';
    char go = 0;
    const bool ok = ::write(to_parent[1], &answer, 1) == 1 && ::read(to_child[0], &go, 1) == 1;
    ::_exit(ok ? 0 : 1);
  }
  char answer = 0;
  ASSERT_EQ(::read(to_parent[0], &answer, 1), 1);
  EXPECT_EQ(answer, 'y');
  EXPECT_FALSE(platform::NamedMutex(kName, data_).acquired());

  const char go = 'g';
  ASSERT_EQ(::write(to_child[1], &go, 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {to_parent[0], to_parent[1], to_child[0], to_child[1]}) ::close(fd);

  EXPECT_TRUE(platform::NamedMutex(kName, data_).acquired());
}

TEST_F(NamedMutexTest, AnUnusableFolderIsAnError) {
  ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
  const fs::path file = data_ / "file";
  std::ofstream(file) << "in the way";
  try {
    platform::NamedMutex mutex(kName, file);
    FAIL() << "no error";
  } catch (const platform::PlatformError& error) {
    EXPECT_EQ(error.code(), "named_mutex");
  }
  // A symbolic link where the lock file belongs is not followed.
  fs::create_symlink(file, data_ / "Local_QVFishingScreenBotTk2026.lock");
  try {
    platform::NamedMutex mutex(kName, data_);
    FAIL() << "no error";
  } catch (const platform::PlatformError& error) {
    EXPECT_EQ(error.code(), "named_mutex");
    EXPECT_EQ(error.error_number(), ELOOP);
  }
}
