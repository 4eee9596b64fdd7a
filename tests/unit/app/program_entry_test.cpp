#include "app/program_entry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/child_process.h"

namespace app {
namespace {

const std::string kToken32(32, 'A');

TEST(ProgramEntry, ArgumentListsOtherThanNoneOrWorkerGive2) {
  const std::vector<std::vector<std::string>> refused = {
      {"prog", "--worker", "x"},        {"prog", "--Worker"}, {"prog", "--WORKER"}, {"prog", "worker"},
      {"prog", "--worker", "--worker"}, {"prog", ""}};
  for (const auto& arguments : refused) {
    bool gui_ran = false;
    EXPECT_EQ(program_main(arguments, WorkerServices{}, [&] { gui_ran = true; }), 2) << arguments[1];
    EXPECT_FALSE(gui_ran);
  }
}

TEST(ProgramEntry, HelpPrintsTheUsageAndEndsWith0) {
  bool gui_ran = false;
  testing::internal::CaptureStdout();
  EXPECT_EQ(program_main({"prog", "--help"}, WorkerServices{}, [&] { gui_ran = true; }), 0);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed.rfind("Usage: QUORVA_FISH\n", 0), 0u) << printed;
  EXPECT_NE(printed.find("internal"), std::string::npos) << "the worker role is not for users";
  EXPECT_FALSE(gui_ran);
}

TEST(ProgramEntry, GuiRole) {
  bool gui_ran = false;
  EXPECT_EQ(program_main({"prog"}, WorkerServices{}, [&] { gui_ran = true; }), 0);
  EXPECT_TRUE(gui_ran);
  EXPECT_EQ(program_main({"prog"}, WorkerServices{}, [] { throw std::runtime_error("window failed"); }), 1);
  EXPECT_EQ(program_main({"prog"}, WorkerServices{}, {}), 1);  // a build without the window says so
}

struct EnvironmentCase {
  const char* name;
  std::string token;
  std::string port;
  std::string parent;  // "<ppid>" stands for the real parent's id
};

// Each case is refused before any connection is tried; the last one passes the variable checks
// and is refused by the parent check, because this test's parent is not this program.
TEST(ProgramEntry, WorkerEnvironmentRefusals) {
  const std::vector<EnvironmentCase> cases = {
      {"token of 31 characters", std::string(31, 'A'), "80", "<ppid>"},
      {"port with a blank", kToken32, " 80", "<ppid>"},
      {"empty port", kToken32, "", "<ppid>"},
      {"port with a sign", kToken32, "+80", "<ppid>"},
      {"port with a letter", kToken32, "8a", "<ppid>"},
      {"parent of someone else", kToken32, "80", "1"},
      {"parent with a leading zero", kToken32, "80", "0<ppid>"},
      {"started by another program", kToken32, "80", "<ppid>"},
  };
  ASSERT_FALSE(parent_is_this_program());
  for (const EnvironmentCase& c : cases) {
    std::string parent = c.parent;
    if (const auto at = parent.find("<ppid>"); at != std::string::npos) {
      parent.replace(at, 6, std::to_string(platform::parent_process_id()));
    }
    ::setenv(kTokenVariable, c.token.c_str(), 1);
    ::setenv(kPortVariable, c.port.c_str(), 1);
    ::setenv(kParentVariable, parent.c_str(), 1);
    EXPECT_EQ(program_main({"prog", "--worker"}, WorkerServices{}, {}), 2) << c.name;
    // All three were read and removed, whatever the outcome.
    EXPECT_EQ(std::getenv(kTokenVariable), nullptr) << c.name;
    EXPECT_EQ(std::getenv(kPortVariable), nullptr) << c.name;
    EXPECT_EQ(std::getenv(kParentVariable), nullptr) << c.name;
  }
}

}  // namespace
}  // namespace app
