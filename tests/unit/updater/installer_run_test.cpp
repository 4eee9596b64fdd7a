#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <functional>
#include <map>
#include <set>

#include "core/crypto.h"
#include "updater/installer_run.h"

namespace {

using updater::InstallerSystem;

// How the new program behaves once started.
enum class NewProgram { kSignals, kExitsAtOnce, kSilent, kSignalsAndExits, kFailsToStart };

// A scripted system: files in memory, processes and the ready event by script, every failure
// injectable per operation and path.
class FakeSystem final : public InstallerSystem {
 public:
  std::map<std::string, std::string> files;
  std::set<std::string> read_only;
  std::set<unsigned long> running;  // processes that never end
  NewProgram new_program = NewProgram::kSignals;
  bool event_fails = false;
  // errno for the nth call (1-based, counted per operation and path) of an operation, or 0.
  std::function<int(const std::string& operation, const std::string& path, int call)> inject;

  std::vector<std::string> statuses;
  std::vector<std::string> started;  // the bytes of each program started
  std::vector<double> sleeps;
  std::map<std::string, std::string> environment;
  int terminated = 0;

  int injected(const std::string& operation, const std::string& path) {
    const int call = ++calls_[operation + ":" + path];
    return inject ? inject(operation, path, call) : 0;
  }

  std::optional<std::string> file_sha256(const std::string& path, int& error) override {
    if (!files.count(path)) {
      error = ENOENT;
      return std::nullopt;
    }
    return core::crypto::sha256_hex(files[path]);
  }
  bool wait_for_process(unsigned long pid, double, int& error) override {
    error = 0;
    return !running.count(pid);
  }
  int copy_new(const std::string& from, const std::string& to, const std::string&) override {
    if (const int e = injected("copy", to)) return e;
    if (files.count(to)) return EEXIST;
    if (!files.count(from)) return ENOENT;
    files[to] = files[from];
    if (const int e = injected("corrupt", to)) files[to] += "!";
    return 0;
  }
  int move_replace(const std::string& from, const std::string& to) override {
    if (const int e = injected("move", from)) return e;
    if (!files.count(from)) return ENOENT;
    files[to] = files[from];
    files.erase(from);
    if (read_only.count(from)) read_only.insert(to);
    read_only.erase(from);
    return 0;
  }
  int remove(const std::string& path) override {
    if (const int e = injected("remove", path)) return e;
    return files.erase(path) ? 0 : ENOENT;
  }
  void make_writable(const std::string& path) override { read_only.erase(path); }
  void replace_file(const std::string& path, const std::string& line) override {
    statuses.push_back(line);
    files[path] = line;
  }
  class Event final : public updater::ReadyEvent {
   public:
    explicit Event(FakeSystem& system) : system_(system) {}
    bool wait(double) override {
      return !system_.started.empty() &&
             (system_.new_program == NewProgram::kSignals || system_.new_program == NewProgram::kSignalsAndExits);
    }

   private:
    FakeSystem& system_;
  };
  class Program final : public updater::StartedProgram {
   public:
    explicit Program(FakeSystem& system) : system_(system) {}
    bool ended(double) override { return system_.new_program != NewProgram::kSilent; }
    void terminate(double) override { ++system_.terminated; }

   private:
    FakeSystem& system_;
  };
  std::unique_ptr<updater::ReadyEvent> create_ready_event(const std::string&) override {
    return event_fails ? nullptr : std::make_unique<Event>(*this);
  }
  void set_environment(const std::string& name, const std::optional<std::string>& value) override {
    if (value) {
      environment[name] = *value;
    } else {
      environment.erase(name);
    }
  }
  std::unique_ptr<updater::StartedProgram> start_program(const std::string& path) override {
    if (!files.count(path) || (new_program == NewProgram::kFailsToStart && files[path] == kNew)) return nullptr;
    started.push_back(files[path]);
    return std::make_unique<Program>(*this);
  }
  unsigned long process_id() override { return 4242; }
  unsigned long long tick_ms() override { return 777; }
  void sleep(double seconds) override { sleeps.push_back(seconds); }

  static inline const std::string kOld = "old program";
  static inline const std::string kNew = "new program";

 private:
  std::map<std::string, int> calls_;
};

const std::string kSource = "/u/updates/abc.exe";
const std::string kTarget = "/p/QUORVA_FISH";
const std::string kPending = kTarget + ".quorva-pending";
const std::string kBackup = kTarget + ".quorva-backup";
const std::string kStatus = "/u/updates/update-result.json";

struct Rig {
  FakeSystem system;
  std::vector<std::string> args{"/u/updates/quorva-installer-n.exe",
                                kSource,
                                kTarget,
                                core::crypto::sha256_hex(FakeSystem::kNew),
                                core::crypto::sha256_hex(FakeSystem::kOld),
                                "100",
                                "0",
                                kStatus,
                                "n0nce"};
  Rig() {
    system.files[kSource] = FakeSystem::kNew;
    system.files[kTarget] = FakeSystem::kOld;
  }
  int run() { return updater::run_installer(args, system); }
  std::string last_status() const { return system.statuses.empty() ? "" : system.statuses.back(); }
  // "target/backup/pending/source" contents: "-" missing, "old", "new".
  std::string files_left() {
    auto show = [&](const std::string& path) -> std::string {
      if (!system.files.count(path)) return "-";
      return system.files[path] == FakeSystem::kOld ? "old" : system.files[path] == FakeSystem::kNew ? "new" : "?";
    };
    return show(kTarget) + "/" + show(kBackup) + "/" + show(kPending) + "/" + show(kSource);
  }
  std::string started() const {
    std::string out;
    for (const auto& bytes : system.started)
      out += (out.empty() ? "" : ",") + std::string(bytes == FakeSystem::kOld   ? "old"
                                                    : bytes == FakeSystem::kNew ? "new"
                                                                                : "?");
    return out;
  }
};

int fail_always(int error, const std::string& operation, const std::string& path, const std::string& want_operation,
                const std::string& want_path) {
  return operation == want_operation && path == want_path ? error : 0;
}

TEST(UpdaterRun, EveryStageWithItsFilesAndStarts) {
  struct Case {
    const char* name;
    std::function<void(Rig&)> setup;
    int exit;
    std::string status;  // stage,code,winerror
    std::string files;   // target/backup/pending/source
    std::string started;
  };
  using namespace std::placeholders;
  const Case cases[] = {
      {"installed", [](Rig&) {}, 0, "installed,0,0", "new/-/-/-", "new"},
      {"source does not match", [](Rig& r) { r.args[3] = std::string(64, 'a'); }, 3, "source_verification_failed,3,0",
       "old/-/-/new", ""},
      {"source missing", [](Rig& r) { r.system.files.erase(kSource); }, 3, "source_verification_failed,3,2",
       "old/-/-/-", ""},
      {"a process does not end", [](Rig& r) { r.system.running.insert(100); }, 4, "wait_timeout,4,0", "old/-/-/new",
       ""},
      {"target changed", [](Rig& r) { r.system.files[kTarget] = FakeSystem::kOld + "2"; }, 5, "target_changed,5,0",
       "?/-/-/new", "?"},
      {"every copy refused", [](Rig& r) { r.system.inject = std::bind(fail_always, EACCES, _1, _2, "copy", kPending); },
       7, "copy_failed,7,13", "old/-/-/new", "old"},
      {"copy differs", [](Rig& r) { r.system.inject = std::bind(fail_always, 1, _1, _2, "corrupt", kPending); }, 7,
       "copy_failed,7,0", "old/-/-/new", "old"},
      {"backup name refused", [](Rig& r) { r.system.inject = std::bind(fail_always, EISDIR, _1, _2, "move", kTarget); },
       8, "replace_blocked,8,21", "old/-/-/new", "old"},
      {"swap refused, old file moved back",
       [](Rig& r) { r.system.inject = std::bind(fail_always, EXDEV, _1, _2, "move", kPending); }, 9,
       "replace_failed,9,18", "old/-/new/new", "old"},
      {"swap and move back refused",
       [](Rig& r) {
         r.system.inject = [](const std::string& op, const std::string& path, int) {
           return op == "move" && (path == kPending || path == kBackup) ? EXDEV : 0;
         };
       },
       11, "rollback_failed,11,18", "-/old/new/new", ""},
      {"new program exits at once", [](Rig& r) { r.system.new_program = NewProgram::kExitsAtOnce; }, 10,
       "rolled_back,10,0", "old/-/-/new", "new,old"},
      {"new program silent", [](Rig& r) { r.system.new_program = NewProgram::kSilent; }, 10, "rolled_back,10,0",
       "old/-/-/new", "new,old"},
      {"new program fails to start", [](Rig& r) { r.system.new_program = NewProgram::kFailsToStart; }, 10,
       "rolled_back,10,0", "old/-/-/new", "old"},
      {"signal and exit together", [](Rig& r) { r.system.new_program = NewProgram::kSignalsAndExits; }, 0,
       "installed,0,0", "new/-/-/-", "new"},
      {"no ready event", [](Rig& r) { r.system.event_fails = true; }, 10, "rolled_back,10,0", "old/-/-/new", "old"},
      {"roll-back refused",
       [](Rig& r) {
         r.system.new_program = NewProgram::kExitsAtOnce;
         r.system.inject = [](const std::string& op, const std::string& path, int call) {
           return op == "move" && path == kBackup ? EXDEV : 0;
         };
       },
       11, "rollback_failed,11,18", "-/old/-/new", "new"},
      {"target path too long",
       [](Rig& r) {
         const std::string long_target = "/" + std::string(32000, 'p');
         r.system.files.erase(kTarget);
         r.system.files[long_target] = FakeSystem::kOld;
         r.args[2] = long_target;
       },
       6, "target_path,6,0", "-/-/-/new", ""},
  };
  for (const auto& c : cases) {
    Rig rig;
    c.setup(rig);
    EXPECT_EQ(rig.run(), c.exit) << c.name;
    const std::string expected_status = [&] {
      const auto first = c.status.find(','), second = c.status.rfind(',');
      return R"({"stage":")" + c.status.substr(0, first) + R"(","code":)" +
             c.status.substr(first + 1, second - first - 1) + R"(,"winerror":)" + c.status.substr(second + 1) +
             R"(,"nonce":"n0nce"})";
    }();
    EXPECT_EQ(rig.last_status(), expected_status) << c.name;
    EXPECT_EQ(rig.files_left(), c.files) << c.name;
    EXPECT_EQ(rig.started(), c.started) << c.name;
  }
}

TEST(UpdaterRun, StagesOfASuccessfulRunAndTheReadyVariable) {
  Rig rig;
  rig.system.read_only.insert(kTarget);
  EXPECT_EQ(rig.run(), 0);
  std::vector<std::string> stages;
  for (const auto& line : rig.system.statuses) stages.push_back(line.substr(10, line.find('"', 10) - 10));
  EXPECT_EQ(stages, (std::vector<std::string>{"waiting_for_exit", "replacing", "starting", "installed"}));
  EXPECT_EQ(rig.system.environment["QUORVA_UPDATE_READY"], "Local\\QUORVA_UPDATE_READY_4242_777");
  EXPECT_FALSE(rig.system.read_only.count(kTarget));

  Rig rolled;
  rolled.system.new_program = NewProgram::kSilent;
  EXPECT_EQ(rolled.run(), 10);
  EXPECT_FALSE(rolled.system.environment.count("QUORVA_UPDATE_READY"));
  EXPECT_EQ(rolled.system.terminated, 1);
}

TEST(UpdaterRun, RetriesAndTheirSpacing) {
  Rig moves;  // the program file is held for three attempts, then the move goes through
  moves.system.inject = [](const std::string& op, const std::string& path, int call) {
    return op == "move" && path == kTarget && call <= 3 ? EBUSY : 0;
  };
  EXPECT_EQ(moves.run(), 0);
  EXPECT_EQ(moves.system.sleeps, (std::vector<double>{0.1, 0.1, 0.1}));

  Rig copies;
  copies.system.inject = [](const std::string& op, const std::string& path, int) { return op == "copy" ? EACCES : 0; };
  EXPECT_EQ(copies.run(), 7);
  EXPECT_EQ(copies.system.sleeps.size(), 39u);

  Rig deletes;  // the new file cannot be deleted at first during the roll-back
  deletes.system.new_program = NewProgram::kExitsAtOnce;
  deletes.system.inject = [](const std::string& op, const std::string& path, int call) {
    return op == "remove" && path == kTarget && call <= 2 ? ETXTBSY : 0;
  };
  EXPECT_EQ(deletes.run(), 10);
  EXPECT_EQ(deletes.system.sleeps, (std::vector<double>{0.05, 0.05}));

  Rig blocked;  // sixty refusals
  blocked.system.inject = [](const std::string& op, const std::string& path, int) {
    return op == "move" && path == kTarget ? EACCES : 0;
  };
  EXPECT_EQ(blocked.run(), 8);
  EXPECT_EQ(blocked.system.sleeps.size(), 59u);
}

TEST(UpdaterRun, CommandLineDigestsAndProcessIds) {
  struct Case {
    const char* name;
    std::function<void(Rig&)> change;
    int exit;
    std::size_t statuses;
  };
  const Case cases[] = {
      {"6 elements", [](Rig& r) { r.args.resize(6); }, 2, 0},
      {"8 elements", [](Rig& r) { r.args.resize(8); }, 2, 0},
      {"10 elements", [](Rig& r) { r.args.push_back("x"); }, 2, 0},
      {"nonce of 101", [](Rig& r) { r.args[8] = std::string(101, 'n'); }, 2, 0},
      {"nonce of 100", [](Rig& r) { r.args[8] = std::string(100, 'n'); }, 0, 4},
      // The status is JSON text, which cannot carry it.
      {"nonce not UTF-8", [](Rig& r) { r.args[8] = "n\xffn"; }, 2, 0},
      {"7 elements: no status", [](Rig& r) { r.args.resize(7); }, 0, 0},
      {"upper-case digest",
       [](Rig& r) {
         for (char& c : r.args[3]) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
       },
       0, 4},
      {"digest of 63", [](Rig& r) { r.args[3].pop_back(); }, 3, 1},
      {"digest of 65", [](Rig& r) { r.args[3] += "0"; }, 3, 1},
      {"process id empty",
       [](Rig& r) {
         r.args[5] = "";
         r.system.running.insert(0);
       },
       0, 4},
      {"process id with blanks and text", [](Rig& r) { r.args[5] = "  100x"; }, 0, 4},
      {"second process runs",
       [](Rig& r) {
         r.args[6] = "7";
         r.system.running.insert(7);
       },
       4, 2},
  };
  for (const auto& c : cases) {
    Rig rig;
    c.change(rig);
    EXPECT_EQ(rig.run(), c.exit) << c.name;
    EXPECT_EQ(rig.system.statuses.size(), c.statuses) << c.name;
  }
  EXPECT_EQ(updater::status_line("starting", 0, 0, "a\"b\\c"),
            R"({"stage":"starting","code":0,"winerror":0,"nonce":"a\"b\\c"})");
}

}  // namespace
