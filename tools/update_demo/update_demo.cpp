// Runs one update check and download against a loopback fake service with an optional fault, in a
// private data folder, and prints what the window would show (Ukrainian) and the audit log.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <thread>

#include "core/pyjson.h"
#include "platform/child_process.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "support/loopback_https/fake_update_service.h"
#include "support/signed_offers.h"
#include "support/test_env.h"
#include "update/installer_handover.h"
#include "update/secure_update.h"
#include "update/update_error.h"
#include "update/update_texts.h"

namespace {

using Fault = test_support::FakeUpdateService::Fault;

const std::map<std::string, Fault> kServiceFaults = {
    {"none", Fault::kNone},        {"drop", Fault::kDropAtHalf},    {"stall", Fault::kStallAtHalf},
    {"slow", Fault::kSlowSteady},  {"length", Fault::kWrongLength}, {"overlong", Fault::kOverlong},
    {"range", Fault::kWrongRange}, {"503", Fault::kStatus503},      {"404", Fault::kStatus404},
};
const char* const kOfferFaults[] = {"hash", "signature", "not-program", "old-build", "redirect-http", "foreign-ca"};
// With --install: how the install goes wrong.
const char* const kInstallFaults[] = {"new-exits", "swap-refused"};

int usage() {
  std::cerr << "usage: qf-update-demo [--install] [--fault <name>]\n  faults:";
  for (const auto& [name, fault] : kServiceFaults) std::cerr << ' ' << name;
  for (const char* name : kOfferFaults) std::cerr << ' ' << name;
  std::cerr << "\n  with --install also:";
  for (const char* name : kInstallFaults) std::cerr << ' ' << name;
  std::cerr << '\n';
  return 2;
}

// Hands the download to the real installer from a temporary program folder whose program is a
// stand-in (the one the installer tests use), and prints each stage the installer reports.
int install(const std::filesystem::path& root, const core::Json& pending, const core::Json& config,
            const std::string& old_program, const std::string& fault) {
  namespace fs = std::filesystem;
  const fs::path build = platform::process_executable().parent_path();
  const fs::path program = root / "program" / "QUORVA_FISH";
  const fs::path orlim = program.parent_path() / "assets" / "orlim";
  fs::create_directories(orlim);
  platform::write_atomic(program, old_program);
  fs::permissions(program, fs::perms::owner_all);
  const fs::path installer = build / (fault == "swap-refused" ? "qf-updater-faults" : "assets/orlim/updater.exe");
  fs::copy_file(installer, orlim / "updater.exe");
  platform::write_atomic(program.parent_path() / "assets" / "security.json", core::dumps(config));
  platform::write_atomic(root / "pending.json", core::dumps(pending));
  platform::write_atomic(root / "role", fault == "new-exits" ? "exits" : "signals");
  platform::write_atomic(root / "standin.log", "");

  platform::SpawnRequest request;
  request.program = program;
  request.arguments = {"old-gui", (root / "pending.json").string()};
  request.environment = {{"QF_STANDIN_ROLE", (root / "role").string()},
                         {"QF_STANDIN_LOG", (root / "standin.log").string()},
                         {"QF_FAULT_OP", "move"},
                         {"QF_FAULT_PATH", ".quorva-pending"},
                         {"QF_FAULT_ERRNO", "18"}};
  std::cout << update::client_text::PATCH_TEXT().at("uk").at("update_installing") << "\n";
  platform::Process::spawn(request)->wait(30);
  const fs::path status = fs::path(pending["file"].get<std::string>()).parent_path() / "update-result.json";
  std::string shown;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code ignored;
    const std::string line = fs::exists(status, ignored) ? platform::read_file(status) : "";
    if (!line.empty() && line != shown) {
      std::cout << "installer: " << line << "\n";
      shown = line;
    }
    const bool passing = line.empty() || line.find("\"waiting_for_exit\"") != std::string::npos ||
                         line.find("\"replacing\"") != std::string::npos ||
                         line.find("\"starting\"") != std::string::npos;
    if (!passing) break;  // the installer's last stage
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  std::cout << "--- programs\n" << platform::read_file(root / "standin.log");
  std::cout << "program file is now the " << (platform::read_file(program) == old_program ? "old" : "new") << " one\n";
  return shown.find("\"installed\"") != std::string::npos ? 0 : 1;
}

std::string progress_line(const update::Progress& p) {
  const auto& text = update::client_text::PATCH_TEXT().at("uk");
  const int percent = p.total > 0 ? static_cast<int>(p.received * 100 / p.total) : 0;
  char line[256];
  if (p.stage == "retry") {
    std::snprintf(line, sizeof line, "%s %d/5 · %d%%", text.at("update_retry").c_str(), p.attempt, percent);
  } else if (p.stage == "verify") {
    std::snprintf(line, sizeof line, "%s", text.at("update_verify").c_str());
  } else {
    std::snprintf(line, sizeof line, "%s %d%% · %.1f/%.1f MB", text.at("update_download").c_str(), percent,
                  p.received / 1048576.0, p.total / 1048576.0);
  }
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  std::string fault = "none";
  bool installing = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--install") {
      installing = true;
    } else if (arg == "--fault" && i + 1 < argc) {
      fault = argv[++i];
    } else {
      return usage();
    }
  }
  const bool offer_fault = std::find(std::begin(kOfferFaults), std::end(kOfferFaults), fault) != std::end(kOfferFaults);
  const bool install_fault =
      std::find(std::begin(kInstallFaults), std::end(kInstallFaults), fault) != std::end(kInstallFaults);
  if (install_fault && !installing) return usage();
  if (!offer_fault && !install_fault && !kServiceFaults.count(fault)) return usage();

  test_support::TempFolder root("qf-update-demo");
  test_support::ScopedEnv local("LOCALAPPDATA", (root.path() / "local").string());
  const auto& certificates = test_support::test_certificates();
  const auto ca = certificates.write_ca_file(root.path());
  test_support::FakeUpdateService service(fault == "foreign-ca" ? certificates.foreign_server()
                                                                : certificates.server());
  // Installing needs a runnable update: the stand-in program with a different tail.
  const std::string standin =
      installing ? platform::read_file(platform::process_executable().parent_path() / "qf-update-standin") : "";
  std::string file = installing ? standin + "new" : test_support::program_bytes(8 * 1024 * 1024 + 4321);
  if (fault == "not-program") file[0] = 'M';
  service.set_file(file);
  service.set_slow_pace(0.02, 64 * 1024);
  if (!offer_fault && !install_fault && fault != "none")
    service.fail_next(kServiceFaults.at(fault), fault == "503" ? 2 : 1);

  test_support::OfferSigner signer;
  std::string url = fault == "redirect-http" ? service.redirect_to_http_url() : service.file_url();
  core::Json payload = test_support::OfferSigner::payload(url, file, fault == "old-build" ? 1804 : 1805);
  if (fault == "hash") payload["sha256"] = std::string(64, '0');
  core::Json envelope = signer.envelope(payload);
  if (fault == "signature") envelope["signature"] = test_support::OfferSigner().envelope(payload)["signature"];
  service.set_manifest(200, core::dumps(envelope));

  // Short time-outs so that a stall ends in a few seconds; waits between tries are real.
  auto https = std::shared_ptr<platform::HttpsClient>(platform::make_https_client(ca));
  auto transport = std::make_shared<update::Transport>([https](platform::HttpsRequest request) {
    request.timeout_seconds = std::min(request.timeout_seconds, 3.0);
    return https->open(request);
  });
  update::UpdateClient client(signer.config(service.base_url()), transport);

  std::cout << "fault: " << fault << "\n";
  int status = 0;
  try {
    const auto offer = client.check();
    if (!offer) {
      std::cout << "no update offered\n";
    } else {
      const core::Json pending =
          client.download(*offer, [](const update::Progress& p) { std::cout << progress_line(p) << "\n"; });
      std::cout << "downloaded: " << pending["file"].get<std::string>() << "\n";
      if (installing) status = install(root.path(), pending, signer.config(service.base_url()), standin + "old", fault);
    }
  } catch (...) {
    const std::string code = update::error_code(std::current_exception());
    std::cout << update::update_error_text(code, "uk") << "\n";
    status = 1;
  }
  service.release_stalls();
  std::cout << "--- update.log\n";
  std::ifstream log(root.path() / "local" / "QUORVA_FISH" / "update.log");
  std::cout << log.rdbuf();
  return status;
}
