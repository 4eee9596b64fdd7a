#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <thread>

#include "core/crypto.h"
#include "core/pyjson.h"
#include "platform/child_process.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "support/signed_offers.h"
#include "support/test_env.h"
#include "update/transport.h"

namespace {

namespace fs = std::filesystem;

// A program folder with a stand-in as the program, the real installer among its assets and a
// configuration that trusts the test key; a data folder holding a verified download of a newer
// stand-in.
struct InstallRig {
  test_support::TempFolder root{"qf-install"};
  fs::path program = root.path() / "program" / "QUORVA_FISH";
  fs::path data = root.path() / "local" / "QUORVA_FISH";
  fs::path log = root.path() / "standin.log";
  fs::path role = root.path() / "role";
  fs::path stub_mode = root.path() / "stub-mode";
  fs::path pending_file = root.path() / "pending.json";
  test_support::OfferSigner signer;
  std::string old_bytes, new_bytes;
  fs::path source;
  std::vector<std::pair<std::string, std::string>> extra_environment;

  explicit InstallRig(const std::string& new_role) {
    const fs::path build = platform::process_executable().parent_path();
    const std::string standin = platform::read_file(build / "qf-update-standin");
    old_bytes = standin + "old";
    new_bytes = standin + "new";
    fs::create_directories(program.parent_path() / "assets" / "orlim");
    put(program, old_bytes, fs::perms::owner_all);
    fs::copy_file(build / "assets" / "orlim" / "updater.exe",
                  program.parent_path() / "assets" / "orlim" / "updater.exe");
    put(program.parent_path() / "assets" / "security.json", core::dumps(signer.config()), fs::perms::owner_read);
    const core::Json payload = test_support::OfferSigner::payload("https://updates.invalid/f.exe", new_bytes);
    source = data / "updates" / (payload["sha256"].get<std::string>() + ".exe");
    fs::create_directories(source.parent_path());
    put(source, new_bytes, fs::perms::owner_read | fs::perms::owner_write);
    core::Json pending = core::Json::object();
    pending["envelope"] = signer.envelope(payload);
    pending["file"] = source.string();
    put(pending_file, core::dumps(pending), fs::perms::owner_read | fs::perms::owner_write);
    put(role, new_role, fs::perms::owner_read | fs::perms::owner_write);
  }

  static void put(const fs::path& path, const std::string& bytes, fs::perms perms) {
    platform::write_atomic(path, bytes);
    fs::permissions(path, perms);
  }

  // Runs the old program's hand-over, then waits for the installer's last stage (none: not at all).
  std::string install(const std::string& final_stage) {
    platform::SpawnRequest request;
    request.program = program;
    request.arguments = {"old-gui", pending_file.string()};
    request.environment = {{"LOCALAPPDATA", (root.path() / "local").string()},
                           {"QF_STANDIN_LOG", log.string()},
                           {"QF_STANDIN_ROLE", role.string()},
                           {"QF_STUB_MODE", stub_mode.string()}};
    request.environment.insert(request.environment.end(), extra_environment.begin(), extra_environment.end());
    auto old_gui = platform::Process::spawn(request);
    EXPECT_EQ(old_gui->wait(20), 0);
    if (final_stage.empty()) return {};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string status;
    while (std::chrono::steady_clock::now() < deadline) {
      std::error_code ignored;
      if (fs::exists(data / "updates" / "update-result.json", ignored)) {
        status = platform::read_file(data / "updates" / "update-result.json");
        if (status.find("\"stage\":\"" + final_stage + "\"") != std::string::npos) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the restarted program logs its start
    return status;
  }

  // Ships the stand-in itself as the installer, acting as `mode`.
  void ship_stub_installer(const std::string& mode) {
    const fs::path shipped = program.parent_path() / "assets" / "orlim" / "updater.exe";
    fs::remove(shipped);
    put(shipped, old_bytes, fs::perms::owner_all);
    put(stub_mode, mode, fs::perms::owner_read | fs::perms::owner_write);
  }

  // Ships the installer with one injected fault (see updater_faults_main.cpp).
  void ship_faulty_installer(const std::string& op, const std::string& path, int error, int calls) {
    const fs::path shipped = program.parent_path() / "assets" / "orlim" / "updater.exe";
    fs::remove(shipped);
    put(shipped, platform::read_file(platform::process_executable().parent_path() / "qf-updater-faults"),
        fs::perms::owner_all);
    extra_environment = {{"QF_FAULT_OP", op},
                         {"QF_FAULT_PATH", path},
                         {"QF_FAULT_ERRNO", std::to_string(error)},
                         {"QF_FAULT_CALLS", std::to_string(calls)}};
  }

  std::vector<std::string> log_lines() const {
    std::vector<std::string> lines;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::string started(const std::string& bytes) const {
    return "started " + core::crypto::sha256_hex(bytes) + " ready=";
  }
};

TEST(UpdaterHandover, TheNewProgramSignalsAndStays) {
  InstallRig rig("signals");
  fs::permissions(rig.program, fs::perms::owner_read | fs::perms::owner_exec);  // a read-only program file
  const std::string status = rig.install("installed");
  EXPECT_NE(status.find(R"({"stage":"installed","code":0,"winerror":0,"nonce":")"), std::string::npos) << status;
  EXPECT_EQ(platform::read_file(rig.program), rig.new_bytes);
  EXPECT_EQ(fs::status(rig.program).permissions() & fs::perms::owner_all, fs::perms::owner_all);
  EXPECT_FALSE(fs::exists(rig.program.string() + ".quorva-backup"));
  EXPECT_FALSE(fs::exists(rig.source));
  const auto lines = rig.log_lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "launched");
  EXPECT_EQ(
      lines[1].rfind(rig.started(rig.new_bytes) + "set cwd=" + (rig.data / "updates").string() + " inherited=no", 0),
      0u)
      << lines[1];
}

TEST(UpdaterHandover, ANewProgramThatEndsAtOnceIsRolledBack) {
  InstallRig rig("exits");
  const std::string status = rig.install("rolled_back");
  EXPECT_NE(status.find(R"("stage":"rolled_back","code":10)"), std::string::npos) << status;
  EXPECT_EQ(platform::read_file(rig.program), rig.old_bytes);
  EXPECT_TRUE(fs::exists(rig.source));
  const auto lines = rig.log_lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].rfind(rig.started(rig.new_bytes) + "set", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind(rig.started(rig.old_bytes) + "-", 0), 0u) << lines[2];
}

TEST(UpdaterHandover, RefusedBeforeAnyInstallerCopy) {
  struct Case {
    const char* name;
    std::function<void(InstallRig&)> change;
    std::string outcome;
  };
  const Case cases[] = {
      {"download in another folder",
       [](InstallRig& r) {
         const fs::path moved = r.root.path() / r.source.filename();
         fs::copy_file(r.source, moved);
         core::Json pending = core::loads(platform::read_file(r.pending_file));
         pending["file"] = moved.string();
         platform::write_atomic(r.pending_file, core::dumps(pending));
       },
       "failed invalid_update"},
      {"download altered", [](InstallRig& r) { InstallRig::put(r.source, r.old_bytes, fs::perms::owner_all); },
       "failed invalid_update"},
      {"offer of this build",
       [](InstallRig& r) {
         core::Json pending = core::loads(platform::read_file(r.pending_file));
         pending["envelope"] =
             r.signer.envelope(test_support::OfferSigner::payload("https://u.invalid/f", r.new_bytes, 1804));
         platform::write_atomic(r.pending_file, core::dumps(pending));
       },
       "failed invalid_update"},
  };
  for (const auto& c : cases) {
    InstallRig rig("signals");
    c.change(rig);
    rig.install("");
    const auto lines = rig.log_lines();
    ASSERT_EQ(lines.size(), 1u) << c.name;
    EXPECT_EQ(lines[0], c.outcome) << c.name;
    for (const auto& entry : fs::directory_iterator(rig.data / "updates"))
      EXPECT_EQ(entry.path().filename().string().rfind("quorva-installer-", 0), std::string::npos) << c.name;
  }
}

TEST(UpdaterHandover, WhatTheInstallerReports) {
  struct Case {
    const char* mode;
    std::string outcome;
  } cases[] = {
      {"exit2", "failed installer_2"},
      {"code3", "failed installer_3"},
      {"stale", "launched"},
      {"silent", "failed helper_start_timeout"},
  };
  for (const auto& c : cases) {
    InstallRig rig("signals");
    rig.ship_stub_installer(c.mode);
    rig.install("");
    const auto lines = rig.log_lines();
    ASSERT_EQ(lines.size(), 2u) << c.mode;
    const fs::path updates = rig.data / "updates";
    const std::string target_sha = core::crypto::sha256_hex(rig.old_bytes);
    // The nine elements, the installer's own path first, working in the updates folder.
    const std::string expected_start = "installer " + rig.source.string() + " " + rig.program.string() + " " +
                                       rig.source.stem().string() + " " + target_sha + " ";
    EXPECT_EQ(lines[0].rfind(expected_start, 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(" 0 " + (updates / "update-result.json").string() + " "), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(" cwd=" + updates.string()), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], c.outcome) << c.mode;
  }
}

TEST(UpdaterHandover, AReadOnlyProgramFolderIsRefusedBeforeTheCopy) {
  InstallRig rig("signals");
  fs::permissions(rig.program.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
  // The stand-in drops CAP_DAC_OVERRIDE when it runs as root.
  rig.install("");
  fs::permissions(rig.program.parent_path(), fs::perms::owner_all);
  const auto lines = rig.log_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "failed install_permission");
}

TEST(UpdaterHandover, ABackupNameTakenByAFolderBlocksTheSwap) {
  InstallRig rig("signals");
  const fs::path backup = rig.program.string() + ".quorva-backup";
  fs::create_directories(backup);
  InstallRig::put(backup / "kept", "x", fs::perms::owner_all);
  const std::string status = rig.install("replace_blocked");
  EXPECT_NE(status.find(R"({"stage":"replace_blocked","code":8,"winerror":21,)"), std::string::npos) << status;
  EXPECT_EQ(platform::read_file(rig.program), rig.old_bytes);
  EXPECT_FALSE(fs::exists(rig.program.string() + ".quorva-pending"));
  EXPECT_TRUE(fs::exists(rig.source));
  const auto lines = rig.log_lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].rfind(rig.started(rig.old_bytes) + "-", 0), 0u) << lines[1];  // before any ready event
}

TEST(UpdaterHandover, StagesReachedOnlyThroughFaults) {
  struct Case {
    const char* name;
    const char* role;
    const char* op;
    const char* path;
    int error;
    int calls;
    std::string status;     // beginning of the last status line
    std::string files;      // target/backup/pending/source: old, new, "-" missing
    std::string restarted;  // "old", "new,old", "new" or ""
  };
  const Case cases[] = {
      {"a wait that fails", "signals", "wait", "", EPERM, 0, R"({"stage":"wait_timeout","code":4,"winerror":1,)",
       "old/-/-/new", ""},
      {"swap refused", "signals", "move", ".quorva-pending", EXDEV, 0,
       R"({"stage":"replace_failed","code":9,"winerror":18,)", "old/-/new/new", "old"},
      {"swap and move back refused", "signals", "move", ".quorva-pending|.quorva-backup", EXDEV, 0,
       R"({"stage":"rollback_failed","code":11,"winerror":18,)", "-/old/new/new", ""},
      {"held program file released in time", "signals", "move", "/QUORVA_FISH", EBUSY, 3,
       R"({"stage":"installed","code":0,"winerror":0,)", "new/-/-/-", "new"},
      {"roll-back refused", "exits", "move", ".quorva-backup", EXDEV, 0,
       R"({"stage":"rollback_failed","code":11,"winerror":18,)", "-/old/-/new", "new"},
      {"silent new program", "silent", "none", "", 0, 0, R"({"stage":"rolled_back","code":10,"winerror":0,)",
       "old/-/-/new", "new,old"},
  };
  for (const auto& c : cases) {
    InstallRig rig(c.role);
    rig.ship_faulty_installer(c.op, c.path, c.error, c.calls);
    const std::string final_stage = c.status.substr(10, c.status.find('"', 10) - 10);
    const std::string status = rig.install(final_stage);
    EXPECT_EQ(status.rfind(c.status, 0), 0u) << c.name << ": " << status;
    auto show = [&](const fs::path& path) -> std::string {
      if (!fs::exists(path)) return "-";
      const std::string bytes = platform::read_file(path);
      return bytes == rig.old_bytes ? "old" : bytes == rig.new_bytes ? "new" : "?";
    };
    const std::string files = show(rig.program) + "/" + show(rig.program.string() + ".quorva-backup") + "/" +
                              show(rig.program.string() + ".quorva-pending") + "/" + show(rig.source);
    EXPECT_EQ(files, c.files) << c.name;
    std::string restarted;
    for (const auto& line : rig.log_lines()) {
      if (line.rfind(rig.started(rig.new_bytes), 0) == 0) restarted += restarted.empty() ? "new" : ",new";
      if (line.rfind(rig.started(rig.old_bytes), 0) == 0) restarted += restarted.empty() ? "old" : ",old";
    }
    EXPECT_EQ(restarted, c.restarted) << c.name;
  }
}

}  // namespace
