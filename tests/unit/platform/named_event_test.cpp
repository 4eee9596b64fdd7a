#include "platform/named_event.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>

#include "platform/platform_error.h"
#include "platform_test_env.h"

namespace fs = std::filesystem;
using platform_test::ScopedEnv;

namespace {

constexpr const char* kName = "Local\\QUORVA_UPDATE_READY_42_1234";

class NamedEventTest : public ::testing::Test {
 protected:
  platform_test::NamedObjectFolders folders_;
  const fs::path& runtime_ = folders_.runtime.path();
  const fs::path& data_ = folders_.data.path();
};

}  // namespace

TEST_F(NamedEventTest, SetThroughOneHolderIsSeenByAll) {
  platform::NamedEvent created = platform::NamedEvent::create(kName, data_);
  EXPECT_EQ(created.path(), runtime_ / "QUORVA_FISH" / "Local_QUORVA_UPDATE_READY_42_1234.event");
  EXPECT_FALSE(created.is_set());
  EXPECT_FALSE(created.wait(0));

  std::optional<platform::NamedEvent> opened = platform::NamedEvent::open(kName, data_);
  ASSERT_TRUE(opened.has_value());
  EXPECT_FALSE(opened->is_set());
  opened->set();
  opened->set();  // stays set
  EXPECT_TRUE(created.is_set());
  EXPECT_TRUE(created.wait(0));
  EXPECT_TRUE(opened->wait(INFINITY));

  // Creating an existing event opens it with its state.
  EXPECT_TRUE(platform::NamedEvent::create(kName, data_).is_set());
}

TEST_F(NamedEventTest, OpenFindsOnlyALiveEventOfTheUser) {
  EXPECT_FALSE(platform::NamedEvent::open(kName, data_).has_value());
  std::optional<platform::NamedEvent> early;
  {
    platform::NamedEvent created = platform::NamedEvent::create(kName, data_);
    platform::NamedEvent moved = std::move(created);
    early = platform::NamedEvent::open(kName, data_);
    ASSERT_TRUE(early.has_value());
  }
  // The creator has ended: the name is gone, an earlier holder still works on its own.
  EXPECT_FALSE(platform::NamedEvent::open(kName, data_).has_value());
  early->set();
  EXPECT_TRUE(early->is_set());

  const fs::path event_file = runtime_ / "QUORVA_FISH" / "Local_QUORVA_UPDATE_READY_42_1234.event";
  const fs::path target = data_ / "target";
  std::ofstream(target) << "1";
  fs::create_symlink(target, event_file);
  EXPECT_FALSE(platform::NamedEvent::open(kName, data_).has_value());
  EXPECT_THROW(platform::NamedEvent::create(kName, data_), platform::PlatformError);
}

TEST_F(NamedEventTest, WaitWakesWhenAnotherProcessSetsIt) {
  const platform::NamedEvent created = platform::NamedEvent::create(kName, data_);
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Sets the event only once the parent is about to wait.
    char byte = 0;
    bool ok = ::read(go[0], &byte, 1) == 1;
    std::optional<platform::NamedEvent> opened = platform::NamedEvent::open(kName, data_);
    ok = ok && opened.has_value();
    if (ok) opened->set();
    ::_exit(ok ? 0 : 1);
  }
  ASSERT_EQ(::write(go[1], "g", 1), 1);
  EXPECT_TRUE(created.wait(30.0));
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ::close(go[0]);
  ::close(go[1]);
}
