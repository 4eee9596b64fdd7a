#pragma once
// Runs the scene guard on a thread of its own against captures of the game's client box, taken
// once a round (a second) with the thread's own grabber, so the engine loop never waits for it.
// The engine thread hands over the box, its time and whether a chore of ours is busy; a lasting
// change of the scene reaches `on_change` (on the watcher's thread) with its score rounded to one
// decimal.
//
// A failure of a round (a refused capture, an image operation, a throwing `on_change`) is logged
// as "SCENE_WATCH_FAILED %s" with its trace and reported once through `on_failure`; the thread
// then ends and scene watching stays off for the rest of the run (no second thread is started).
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "core/threads.h"
#include "platform/desktop.h"
#include "platform/screen_grabber.h"
#include "vision/scene_guard.h"

namespace core {
class Clock;
class Logger;
}  // namespace core

namespace vision {

// The score as `on_change` receives it: rounded to one decimal, ties to even on the exact double.
double reported_score(double score);

// What the side-task host calls on the scene watcher.
class SceneUpdates {
 public:
  virtual ~SceneUpdates() = default;
  virtual void update(const platform::Box& box, double now, bool busy) = 0;
};

class SceneWatcher final : public SceneUpdates {
 public:
  using OnChange = std::function<void(double score)>;
  using GrabberMaker = std::function<std::unique_ptr<platform::ScreenGrabber>()>;

  struct Services {
    core::Clock& clock;                           // the clock the engine's `now` comes from; read for every observation
    core::Logger& log;                            // the engine log
    GrabberMaker make_grabber = default_grabber;  // called once, on the watcher's thread
    std::function<void()> on_failure = {};        // called once when the thread ends by a failure
    double period = 1.0;                          // seconds of waiting between rounds

    static std::unique_ptr<platform::ScreenGrabber> default_grabber();
  };

  // Starts nothing. A disabled watcher stays inert: no thread, no grabber, no capture.
  SceneWatcher(bool enabled, OnChange on_change, Services services);
  // Stops the thread (at once, or after the round under way) and joins it.
  ~SceneWatcher() override;
  SceneWatcher(const SceneWatcher&) = delete;
  SceneWatcher& operator=(const SceneWatcher&) = delete;

  // Engine thread. A box that differs from the last one resets the guard (the next capture is the
  // new reference); `busy` suspends it for 6 s from `now`. The first call starts the thread.
  void update(const platform::Box& box, double now, bool busy = false) override;

 private:
  void run();
  void watch();
  void report_failure();

  const bool enabled_;
  const OnChange on_change_;
  Services services_;
  std::mutex mutex_;  // guards box_ and guard_
  std::optional<platform::Box> box_;
  SceneGuard guard_;
  core::Event stop_;
  std::thread thread_;  // started by the first update, never replaced
};

}  // namespace vision
