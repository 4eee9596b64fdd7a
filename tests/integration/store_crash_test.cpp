// Kills a real process at random moments while it rewrites the statistics, trophies and
// preferences stores (qf-store-crash-driver), and checks after every kill that each store reads
// whole through the program's store code and holds the state before or after the write in flight.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/damaged_store.h"
#include "app/desktop_stats.h"
#include "app/profile_store.h"
#include "core/clock.h"
#include "core/json.h"
#include "platform/paths.h"
#include "support/kept_store_probe.h"
#include "support/test_env.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using core::Json;

constexpr int kKills = 250;
constexpr int kLongestDelayMicroseconds = 40000;

// What the driver said about one store during a run.
struct Announced {
  long long lo = 0;
  long long hi = 0;
  bool done = false;
};

// The driver, started with its standard output on a pipe; killed and reaped at the latest by the
// destructor.
class Driver {
 public:
  Driver(const fs::path& program, int first_step) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    read_end_ = ends[0];
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    const std::string path = program.string();
    std::string step = std::to_string(first_step);
    char* argv[] = {const_cast<char*>(path.c_str()), step.data(), nullptr};
    const int failed = ::posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (failed != 0) throw std::runtime_error("cannot start " + path);
  }
  ~Driver() {
    kill_and_reap();
    ::close(read_end_);
  }
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  // SIGKILL, then the exit status; true when the kill ended it.
  bool kill_and_reap() {
    if (pid_ <= 0) return killed_;
    ::kill(pid_, SIGKILL);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
    pid_ = 0;
    killed_ = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    return killed_;
  }

  // Everything the driver wrote (after it ended).
  std::string output() const {
    std::string out;
    char buffer[4096];
    for (;;) {
      const ssize_t got = ::read(read_end_, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return out;
      out.append(buffer, static_cast<std::size_t>(got));
    }
  }

 private:
  pid_t pid_ = 0;
  int read_end_ = -1;
  bool killed_ = false;
};

// The last announcement of each store in the driver's output.
std::map<std::string, Announced> announcements(const std::string& output) {
  std::map<std::string, Announced> out;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string store, first;
    words >> store >> first;
    if (first == "done") {
      out[store].done = true;
      continue;
    }
    Announced& entry = out[store];
    entry.lo = std::stoll(first);
    words >> entry.hi;
    entry.done = false;
  }
  return out;
}

// The stores as the program reads them, as the driver counts them.
std::map<std::string, long long> stored_values() {
  core::FakeClock clock;
  core::FakeWallClock wall{1.7e9};
  const Json total = app::DesktopStats(clock, wall).values(true);
  const Json trophies = app::read_store(app::folder() / "trophies.json", app::StoreForm::plain_json)
                            .value_or(Json{{"seen", Json::array()}});
  const Json& seen = trophies.at("seen");
  return {
      {"statistics", core::json_int(total, "attempts", 0) + core::json_int(total, "caught", 0) +
                         core::json_int(total, "keep_actions", 0)},
      {"trophies", seen.empty() ? 0 : std::stoll(seen.back().get<std::string>().substr(1))},
      {"preferences", core::json_int(app::load_profile(), "n", 0)},
  };
}

TEST(StoreCrash, EveryStoreSurvivesAKillAtAnyMoment) {
  const test_support::TempFolder root{"qf_store_crash"};
  const test_support::ScopedEnv local("LOCALAPPDATA", (root.path() / "local").string());
  const test_support::ScopedEnv config("XDG_CONFIG_HOME", (root.path() / "config").string());
  const fs::path program = platform::process_executable().parent_path() / "qf-store-crash-driver";
  test_support::KeptStoreProbe probe;
  std::mt19937 random(20261218);
  std::uniform_int_distribution<int> delay(0, kLongestDelayMicroseconds);
  std::uniform_int_distribution<int> first_step(0, 2);

  std::map<std::string, long long> before = stored_values();
  int killed = 0;
  std::map<std::string, int> interrupted;  // kills during a write of the store
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    Driver driver(program, first_step(random));
    std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
    killed += driver.kill_and_reap() ? 1 : 0;
    const std::map<std::string, Announced> said = announcements(driver.output());

    const std::map<std::string, long long> after = stored_values();
    for (const auto& [store, value] : after) {
      const auto found = said.find(store);
      if (found == said.end()) {
        EXPECT_EQ(value, before[store]) << store;
        continue;
      }
      const Announced& last = found->second;
      interrupted[store] += last.done ? 0 : 1;
      if (last.done) {
        EXPECT_EQ(value, last.hi) << store;
      } else {
        EXPECT_GE(value, last.lo) << store;
        EXPECT_LE(value, last.hi) << store;
      }
    }
    for (const char* store : {"statistics.json", "trophies.json", "preferences.dat"}) {
      probe.expect_nothing_kept(app::folder(), store);
    }
    if (HasFailure()) break;
    before = after;
  }
  EXPECT_EQ(killed, kKills);
  std::printf("store crash: %d kills; kills during a write: statistics %d, trophies %d, preferences %d; writes "
              "reached: statistics %lld, trophies %lld, preferences %lld\n",
              killed, interrupted["statistics"], interrupted["trophies"], interrupted["preferences"],
              before["statistics"], before["trophies"], before["preferences"]);
  for (const auto& [store, value] : before) EXPECT_GT(value, 0) << store;
}

}  // namespace
