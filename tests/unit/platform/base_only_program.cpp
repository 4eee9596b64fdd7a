// A program that uses the platform base and nothing above it. The test beside it checks that such
// a program (the updater is one) loads no desktop library: no X11, no Tesseract, no libcurl.
#include <cstdio>

#include "platform/child_process.h"
#include "platform/data_protection.h"
#include "platform/loopback_socket.h"
#include "platform/named_mutex.h"
#include "platform/paths.h"
#include "platform/processes.h"

int main() {
  platform::ignore_sigpipe();
  const auto processes = platform::make_processes();
  const auto protection = platform::make_data_protection(platform::default_key_folder());
  const bool parent = platform::parent_runs_same_program();
  std::printf("%s %ld %d %d\n", platform::process_executable().c_str(), processes->current_pid(), protection != nullptr,
              parent);
  return platform::is_game_client_image("ng_gameprocess.exe") ? 0 : 1;
}
