// updater <source> <target> <source sha256> <target sha256> <pid> <pid> [<status file> <nonce>]:
// swaps the program file for a verified update and starts it; see installer_run.h.
#include <string>
#include <vector>

#include "updater/installer_run.h"
#include "updater/posix_installer_system.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv, argv + argc);
  updater::PosixInstallerSystem system;
  return updater::run_installer(arguments, system);
}
