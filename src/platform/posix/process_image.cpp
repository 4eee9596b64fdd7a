// Image names of processes from /proc, with the Windows program name of a Wine-hosted process.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>

#include "platform/posix/unique_fd.h"
#include "platform/processes.h"

namespace platform {
namespace {

std::string_view last_component(std::string_view path, std::string_view separators) {
  const auto cut = path.find_last_of(separators);
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

bool is_wine_loader(std::string_view name) {
  constexpr std::array<std::string_view, 4> loaders = {"wine", "wine64", "wine-preloader", "wine64-preloader"};
  return std::find(loaders.begin(), loaders.end(), name) != loaders.end();
}

std::optional<std::string> read_link(const std::string& path) {
  std::string buffer(4096, '\0');
  const ssize_t n = readlink(path.c_str(), buffer.data(), buffer.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return std::nullopt;
  buffer.resize(static_cast<std::size_t>(n));
  return buffer;
}

// The whole of a small /proc file (empty when unreadable); opened close-on-exec.
std::string read_all(const std::string& path) {
  std::string text;
  const posix::UniqueFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) return text;
  char chunk[4096];
  for (;;) {
    const ssize_t n = read(file.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  return text;
}

class ProcProcesses final : public Processes {
 public:
  std::optional<std::string> image_name(long pid) override {
    if (pid <= 0) return std::nullopt;
    const std::string folder = "/proc/" + std::to_string(pid);
    auto exe = read_link(folder + "/exe");
    if (!exe) return std::nullopt;
    std::string name = image_name_from(*exe, read_all(folder + "/cmdline"));
    if (name.empty()) return std::nullopt;
    return name;
  }

  long current_pid() override { return static_cast<long>(getpid()); }
};

}  // namespace

std::string image_name_from(std::string_view exe_path, std::string_view cmdline) {
  const std::string_view exe_name = last_component(exe_path, "/");
  if (!is_wine_loader(exe_name)) return std::string(exe_name);
  const std::string_view argv0 = cmdline.substr(0, cmdline.find('\0'));
  return std::string(last_component(argv0, "\\/"));
}

std::unique_ptr<Processes> make_processes() { return std::make_unique<ProcProcesses>(); }

}  // namespace platform
