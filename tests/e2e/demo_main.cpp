// qf-e2e-demo: the end-to-end world as a program. Fishes the simulated game for a while under a
// private Xvfb, prints each cycle as the game ends it, then the catch rate and the engine's own
// performance figures.
//
//   qf-e2e-demo [--seconds N] [--width W] [--height H] [--seed N] [--screenshots DIR] [--keep DIR]
//   qf-e2e-demo --open FILE.qvr     prints a sealed file of a kept run (development key)
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "e2e_worker.h"
#include "fishing_world.h"
#include "run_figures.h"

namespace {

constexpr const char* kUsage =
    "usage: qf-e2e-demo [--seconds N] [--width W] [--height H] [--seed N] [--screenshots DIR] [--keep DIR]\n"
    "       qf-e2e-demo --open FILE.qvr\n";

struct DemoOptions {
  double seconds = 60.0;
  e2e::WorldOptions world;
  std::filesystem::path keep;
  std::filesystem::path open;
};

template <typename T>
bool parse_number(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

bool parse(const std::vector<std::string>& args, DemoOptions& o) {
  if (args.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < args.size(); i += 2) {
    const std::string& name = args[i];
    const std::string& value = args[i + 1];
    bool ok = true;
    if (name == "--seconds") ok = parse_number(value, o.seconds) && o.seconds > 0;
    else if (name == "--width") ok = parse_number(value, o.world.width) && o.world.width > 0;
    else if (name == "--height") ok = parse_number(value, o.world.height) && o.world.height > 0;
    else if (name == "--seed") ok = parse_number(value, o.world.seed);
    else if (name == "--screenshots") o.world.screenshots = std::filesystem::absolute(value);
    else if (name == "--keep") o.keep = value;
    else if (name == "--open") o.open = value;
    else ok = false;
    if (!ok) return false;
  }
  return true;
}

int print_sealed(const std::filesystem::path& file) {
  const std::string content = e2e::open_sealed(file);
  std::fwrite(content.data(), 1, content.size(), stdout);
  return 0;
}

const char* cycle_text(const std::string& outcome) {
  if (outcome == "caught") return "fish caught";
  if (outcome == "lost") return "fish lost while reeling";
  if (outcome == "missed_bite") return "bite missed";
  if (outcome == "bad_cast") return "cast lost";
  return "cycle ended";
}

int demo(const DemoOptions& o) {
  if (!o.world.screenshots.empty()) std::filesystem::create_directories(o.world.screenshots);
  e2e::FishingWorld world(o.world);
  std::printf("display %s, game %dx%d, seed %llu, fishing for %.0f s\n", world.display().c_str(), o.world.width,
              o.world.height, static_cast<unsigned long long>(o.world.seed), o.seconds);
  world.start_worker();
  std::size_t shown = 0;
  const auto report_cycles = [&] {
    const std::vector<core::Json> ends = world.game().named("cycle_end");
    for (; shown < ends.size(); ++shown) {
      std::printf("cycle %zu: %s\n", shown + 1, cycle_text(ends[shown].value("outcome", "")));
      std::fflush(stdout);
    }
    return world.worker_exit().has_value();
  };
  world.run_until(report_cycles, o.seconds);
  world.stop_worker();
  world.run_until([&] { return report_cycles(); }, 30.0);
  if (world.worker_exit()) std::printf("worker exit: %s\n", world.worker_exit()->dump().c_str());
  const e2e::RunFigures figures = e2e::run_figures(world.game(), world.data_folder());
  std::printf("%s\n", figures.text().c_str());
  if (!o.keep.empty()) {
    std::filesystem::create_directories(o.keep);
    std::filesystem::copy(world.data_folder(), o.keep,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    std::printf("data folder kept in %s\n", o.keep.c_str());
  }
  if (!o.world.screenshots.empty()) std::printf("screenshots in %s\n", o.world.screenshots.c_str());
  return world.worker_exit() && world.worker_exit()->value("code", -1) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (e2e::is_worker(argc, argv)) return e2e::worker_main(argc, argv);
  DemoOptions options;
  if (!parse(std::vector<std::string>(argv + 1, argv + argc), options)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  try {
    return options.open.empty() ? demo(options) : print_sealed(options.open);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qf-e2e-demo: %s\n", e.what());
    return 1;
  }
}
