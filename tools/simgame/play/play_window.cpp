#include "play/play_window.h"

#include <poll.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <random>

#include "core/clock.h"
#include "core/json.h"
#include "event_log.h"
#include "picture/game_picture.h"
#include "platform/loopback_socket.h"
#include "play/frame_queue.h"
#include "play/frame_stats.h"
#include "play/presented_frames.h"
#include "play/screenshot_writer.h"
#include "rules/chore_game.h"
#include "scene/scene_geometry.h"

// After OpenCV: Xlib's macros would break its headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include "game_window.h"
#include "input_log.h"
#include "play/frame_presenter.h"

namespace simgame {
namespace {

enum class Wait { timeout, readable, lost };

// Waits up to `seconds` for the connection to become readable. A hang-up or error on it means the
// server is gone: it is told before Xlib reads or writes, since Xlib ends the process on a broken
// connection.
Wait wait_connection(int fd, double seconds) {
  pollfd p{fd, POLLIN | POLLRDHUP, 0};
  const double wait = std::max(seconds, 0.0);
  timespec timeout{};
  timeout.tv_sec = static_cast<time_t>(wait);
  timeout.tv_nsec = static_cast<long>((wait - static_cast<double>(timeout.tv_sec)) * 1e9);
  const int ready = ppoll(&p, 1, &timeout, nullptr);
  if (ready < 0) return Wait::timeout;  // a signal; the caller goes round again
  if (p.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) return Wait::lost;
  return ready > 0 ? Wait::readable : Wait::timeout;
}

double milliseconds_since(double start) { return (core::SteadyClock::instance().now() - start) * 1000.0; }

}  // namespace

struct PlayWindow::Impl {
  explicit Impl(const SimOptions& o)
      : options(o),
        window(o),
        presenter(window, {o.width, o.height}),
        picture({{o.width, o.height}, o.noise, o.distractors, o.rules.seed}),
        jitter(0.0, o.jitter_ms / 1000.0),
        jitter_rng(o.rules.seed * 0x94D049BB133111EBull + 3) {
    // The frames cover the whole client area: no background clears between them.
    XSetWindowBackgroundPixmap(window.display(), window.id(), None);
    if (!o.screenshots.empty()) screenshots.emplace(o.screenshots);
  }

  SimOptions options;
  core::SteadyClock& clock = core::SteadyClock::instance();
  GameWindow window;  // outlives everything that sends requests on its connection
  FramePresenter presenter;
  GamePicture picture;
  FrameQueue queue;
  FrameStats stats;
  PresentedFrames presented;
  std::uniform_real_distribution<double> jitter;
  std::mt19937_64 jitter_rng;
  std::optional<ScreenshotWriter> screenshots;
  double shown_at = -1.0;  // when the last timed picture was sent; -1: none awaits its completion
  const double frame_period = 1.0 / options.fps;
  double started = 0.0;
  bool scene_changed = false;

  // Checked right before every request that reads or writes the connection, so that a server
  // that went away is noticed at once and never met by Xlib.
  bool alive() {
    if (wait_connection(ConnectionNumber(window.display()), 0.0) != Wait::lost) return true;
    window.mark_lost();
    return false;
  }

  void shown(Stage stage, const cv::Mat& frame) {
    if (screenshots) screenshots->shown(stage, frame);
  }

  // Paints the view of the game at `drawn` straight into the window's picture and shows it;
  // `timed`: counted in the figures (the first frame, which warms every buffer up, is not).
  void paint_and_show(const GameView& view, double drawn, bool timed = true) {
    if (!alive()) return;
    const double start = clock.now();
    cv::Mat& canvas = presenter.canvas();
    const double painting = clock.now();
    picture.paint(view, canvas);
    const double painted = clock.now();
    if (!alive()) return;
    presenter.show();
    const double sent = clock.now();
    presented.shown(drawn, sent);
    shown_at = timed ? sent : -1.0;
    if (timed) {
      stats.painted((painted - painting) * 1000.0);
      stats.presented((painting - start) * 1000.0 + milliseconds_since(painted));
    }
    shown(view.stage, canvas);
  }

  // One frame tick: the rules reach `now`, and their view is shown or queued.
  void tick(ChoreGame& rules, EventLog& log, double now) {
    if (options.scene_change_at >= 0.0 && !scene_changed && now - started >= options.scene_change_at) {
      scene_changed = true;
      picture.change_scene();
      log.write("scene_changed", core::Json::object());
    }
    rules.advance(now);
    const GameView& view = rules.view();
    if (options.jitter_ms <= 0.0) {
      paint_and_show(view, now);
      return;
    }
    const double start = clock.now();
    picture.paint(view, queue.prepare());
    stats.painted(milliseconds_since(start));
    queue.push(view.stage, now, now + jitter(jitter_rng));
  }

  // Shows the newest queued frame that is due.
  void show_due(double now) {
    const FrameQueue::Frame* frame = queue.take_due(now);
    if (!frame || !alive()) return;
    const double start = clock.now();
    cv::Mat& canvas = presenter.canvas();
    frame->pixels.copyTo(canvas);
    if (!alive()) return;
    presenter.show();
    shown_at = clock.now();
    presented.shown(frame->drawn, shown_at);
    stats.presented(milliseconds_since(start));
    shown(frame->stage, canvas);
  }

  // A left press while the line waits for a bite or bites: the frames shown before it go with it.
  static bool is_hook_press(const ChoreGame& rules, const XEvent& e) {
    return e.type == ButtonPress && e.xbutton.button == Button1 &&
           (rules.stage() == Stage::waiting || rules.stage() == Stage::bite);
  }

  void feed(ChoreGame& rules, const XEvent& e, double now) {
    const double width = options.width, height = options.height;
    if (e.type == ButtonPress || e.type == ButtonRelease) {
      const cv::Point2d where(e.xbutton.x * scene::kFrameWidth / width, e.xbutton.y * scene::kFrameHeight / height);
      if (e.xbutton.button == Button1)
        rules.left_button(e.type == ButtonPress, where, (e.xbutton.state & ControlMask) != 0, now);
      else if (e.type == ButtonPress && (e.xbutton.button == Button4 || e.xbutton.button == Button5))
        rules.wheel(e.xbutton.button == Button5 ? 1 : -1, where, now);
    } else if (e.type == MotionNotify) {
      rules.pointer({e.xmotion.x * scene::kFrameWidth / width, e.xmotion.y * scene::kFrameHeight / height}, now);
    } else if (e.type == KeyPress) {
      XKeyEvent key = e.xkey;
      const KeySym sym = XLookupKeysym(&key, 0);
      // The game's keys by the letter or digit on them, whatever the case.
      if (sym >= XK_0 && sym <= XK_9) rules.key(static_cast<char>('0' + (sym - XK_0)), now);
      else if (sym >= XK_a && sym <= XK_z) rules.key(static_cast<char>('a' + (sym - XK_a)), now);
      else if (sym >= XK_A && sym <= XK_Z) rules.key(static_cast<char>('a' + (sym - XK_A)), now);
      else if (sym == XK_Escape) rules.key(ChoreGame::kEscape, now);
    }
  }

  // Handles the events Xlib holds; false once the window is closed.
  bool handle_events(EventLog& log, ChoreGame& rules) {
    Display* d = window.display();
    while (XEventsQueued(d, QueuedAlready) > 0) {
      XEvent e;
      XNextEvent(d, &e);
      const double now = clock.now();
      if (window.closes(e)) return false;
      if (presenter.is_completion(e)) {
        if (shown_at >= 0.0) stats.completed((now - shown_at) * 1000.0);
        shown_at = -1.0;
        continue;
      }
      log_input_event(log, e);
      if (is_hook_press(rules, e)) log.write("press_frames", core::Json{{"frames", presented.to_json()}});
      feed(rules, e, now);
      if (e.type == Expose && e.xexpose.count == 0 && alive()) presenter.show();  // what was shown last
    }
    return true;
  }

  void play(EventLog& log) {
    Display* d = window.display();
    const int fd = ConnectionNumber(d);
    started = clock.now();
    ChoreGame rules(
        options.rules, options.chores,
        [&log](const std::string& name, const core::Json& fields) { log.write(name, fields); }, started);
    window.show();
    if (options.focus) window.take_focus();
    // The first frame is on the screen before "ready", whatever the jitter.
    const double first = clock.now();
    rules.advance(first);
    paint_and_show(rules.view(), first, false);
    XSync(d, False);
    log.write("ready", window.ready_fields());

    double next_tick = clock.now() + frame_period;
    for (;;) {
      if (XEventsQueued(d, QueuedAlready) == 0) {
        double wake = next_tick;
        if (const auto due = queue.next_due()) wake = std::min(wake, *due);
        const Wait w = wait_connection(fd, wake - clock.now());
        if (w == Wait::lost) {
          window.mark_lost();
          return;
        }
        if (w == Wait::readable) XEventsQueued(d, QueuedAfterReading);
      }
      if (!handle_events(log, rules)) return;
      const double now = clock.now();
      if (now >= next_tick) {
        tick(rules, log, now);
        next_tick += frame_period;
        if (next_tick <= now) {  // a frame was missed: keep the rhythm from here
          stats.late_tick();
          next_tick = now + frame_period;
        }
      }
      show_due(clock.now());
      if (window.lost()) return;
    }
  }
};

PlayWindow::PlayWindow(const SimOptions& options) {
  // A write to a server that went away fails instead of ending the process.
  platform::ignore_sigpipe();
  impl_ = std::make_unique<Impl>(options);
}

PlayWindow::~PlayWindow() = default;

void PlayWindow::run(EventLog& log) {
  impl_->play(log);
  if (impl_->options.stats)
    std::fprintf(stderr, "ng_sim_gameprocess: stats %s\n",
                 impl_->stats.summary(impl_->queue.dropped(), impl_->presenter.shared()).c_str());
}

}  // namespace simgame
