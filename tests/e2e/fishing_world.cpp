#include "fishing_world.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "app/profile_store.h"
#include "app/worker_session.h"
#include "core/clock.h"
#include "support/x_display.h"

namespace e2e {
namespace {

// A folder of the world's own, mode 0700 (as a per-user runtime folder must be).
std::string private_folder(const std::filesystem::path& path) {
  std::filesystem::create_directories(path);
  ::chmod(path.c_str(), 0700);
  return path.string();
}

std::vector<std::string> game_command(const WorldOptions& o, const std::string& display,
                                      const std::filesystem::path& log) {
  std::vector<std::string> argv = {QF_SIMGAME_PATH,
                                   "--play",
                                   "--display",
                                   display,
                                   "--x",
                                   "0",
                                   "--y",
                                   "0",
                                   "--width",
                                   std::to_string(o.width),
                                   "--height",
                                   std::to_string(o.height),
                                   "--focus",
                                   "--seed",
                                   std::to_string(o.seed),
                                   "--noise",
                                   std::to_string(o.noise),
                                   "--jitter-ms",
                                   std::to_string(o.jitter_ms),
                                   "--distractors",
                                   std::to_string(o.distractors),
                                   "--log",
                                   log.string()};
  if (!o.screenshots.empty()) argv.insert(argv.end(), {"--screenshots", o.screenshots.string()});
  argv.insert(argv.end(), o.game_arguments.begin(), o.game_arguments.end());
  return argv;
}

constexpr const char* kWindowManager = "/usr/bin/matchbox-window-manager";

// Whether a window manager has published its check window on the root.
bool manager_running(const std::string& display) {
  const platform::x11::UniqueDisplay d = test_support::open_display(display);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  XGetWindowProperty(d.get(), DefaultRootWindow(d.get()), XInternAtom(d.get(), "_NET_SUPPORTING_WM_CHECK", False), 0,
                     1, False, XA_WINDOW, &type, &format, &count, &remaining, &data);
  const bool found = data != nullptr && count == 1;
  if (data != nullptr) XFree(data);
  return found;
}

// Puts the pointer over the middle of the client area, where a real player's pointer rests.
void pointer_to_game(const std::string& display, int width, int height) {
  const platform::x11::UniqueDisplay d = test_support::open_display(display);
  XWarpPointer(d.get(), None, DefaultRootWindow(d.get()), 0, 0, 0, 0, width / 2, height / 2);
  XSync(d.get(), False);
}

}  // namespace

FishingWorld::FishingWorld(WorldOptions options)
    : options_(std::move(options)),
      data_folder_(root_.path() / "appdata" / "QUORVA_FISH"),
      // matchbox gives every application window the whole screen: under it the screen is the
      // game's client size, so that the game keeps the size it paints.
      xvfb_(options_.window_manager ? options_.width : std::max(options_.width, 1920),
            options_.window_manager ? options_.height : std::max(options_.height, 1080)),
      display_env_("DISPLAY", xvfb_.name()),
      data_env_("LOCALAPPDATA", private_folder(root_.path() / "appdata")),
      runtime_env_("XDG_RUNTIME_DIR", private_folder(root_.path() / "run")),
      game_log_(root_.path() / "game.jsonl") {
  if (options_.window_manager) {
    test_support::ChildProcess::Options manager;
    manager.argv = {kWindowManager, "-use_titlebar", "no"};
    manager.env = {{"DISPLAY", xvfb_.name()}};
    manager.quiet_stderr = true;
    manager_ = std::make_unique<test_support::ChildProcess>(std::move(manager));
    if (!test_support::wait_until([this] { return manager_running(xvfb_.name()); }, 10.0))
      throw std::runtime_error("the window manager did not come up");
  }
  test_support::ChildProcess::Options game;
  game.argv = game_command(options_, xvfb_.name(), root_.path() / "game.jsonl");
  game_ = std::make_unique<test_support::ChildProcess>(std::move(game));
  const bool ready = test_support::wait_until(
      [this] {
        game_log_.poll();
        return !game_log_.named("ready").empty();
      },
      20.0, 0.01);
  if (!ready) throw std::runtime_error("the simulated game did not get ready");
  game_window_ = game_log_.named("ready").front()["window"].get<unsigned long>();
  pointer_to_game(xvfb_.name(), options_.width, options_.height);
}

FishingWorld::~FishingWorld() {
  session_.reset();  // terminates a worker that still runs
  game_.reset();
}

void FishingWorld::start_worker() {
  core::Json config = app::ENGINE_CONFIG();
  config["line_lock_meters"] = options_.line_lock_meters;
  start_worker(config);
}

void FishingWorld::start_worker(const core::Json& config) {
  session_ = std::make_unique<app::WorkerSession>([this](const std::string& event, const core::Json& data) {
    gui_events_.push({event, data});
  });
  if (!session_->start(config, options_.fish_action)) throw std::runtime_error("the worker did not start");
}

void FishingWorld::stop_worker() {
  if (session_) session_->stop("hotkey");
}

bool FishingWorld::signal_worker(int signal) const {
  const std::string parent = std::to_string(::getpid());
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = entry.path().filename().string();
    if (pid.empty() || !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(line.substr(close + 2));
    std::string state, ppid;
    fields >> state >> ppid;
    if (ppid != parent) continue;
    std::ifstream cmdline(entry.path() / "cmdline");
    const std::string arguments((std::istreambuf_iterator<char>(cmdline)), {});
    if (arguments.find(std::string("--worker\0", 9)) == std::string::npos) continue;
    return ::kill(std::stoi(pid), signal) == 0;
  }
  return false;
}

bool FishingWorld::run_until(const std::function<bool()>& done, double timeout_seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_seconds);
  for (;;) {
    game_log_.poll();
    if (done()) return true;
    const double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return false;
    if (std::optional<GuiEvent> event = gui_events_.pop(std::min(left, 0.05))) take_gui_event(std::move(*event));
  }
}

void FishingWorld::take_gui_event(GuiEvent event) {
  if (event.first == "worker_event") {
    worker_events_.push_back(event.second.value("message", core::Json::object()));
    worker_event_times_.push_back(core::SteadyClock::instance().now());
  } else if (event.first == "worker_exit") {
    worker_exit_ = event.second;
    worker_exit_time_ = core::SteadyClock::instance().now();
  } else {
    other_events_.push_back(std::move(event));
  }
}

std::optional<double> FishingWorld::exit_after_stopped() const {
  if (!worker_exit_) return std::nullopt;
  for (std::size_t i = worker_events_.size(); i-- > 0;)
    if (worker_events_[i].value("event", "") == "stopped") return worker_exit_time_ - worker_event_times_[i];
  return std::nullopt;
}

std::vector<std::string> FishingWorld::worker_event_names() const {
  std::vector<std::string> names;
  for (const core::Json& e : worker_events_) names.push_back(e.value("event", ""));
  return names;
}

bool FishingWorld::saw_worker_event(const std::string& name) const {
  const std::vector<std::string> names = worker_event_names();
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace e2e
