#include "vision/scene_watcher.h"

#include <cstdio>
#include <exception>
#include <utility>

#include "core/clock.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/pynum.h"
#include "platform/screen_grabber.h"
#include "vision/reference_grab.h"

namespace vision {

double reported_score(double score) { return core::round_places(score, 1); }

std::unique_ptr<platform::ScreenGrabber> SceneWatcher::Services::default_grabber() {
  return platform::make_screen_grabber();
}

SceneWatcher::SceneWatcher(bool enabled, OnChange on_change, Services services)
    : enabled_(enabled), on_change_(std::move(on_change)), services_(std::move(services)) {}

SceneWatcher::~SceneWatcher() {
  stop_.set();
  if (thread_.joinable()) thread_.join();
}

void SceneWatcher::update(const platform::Box& box, double now, bool busy) {
  if (!enabled_) return;
  {
    std::lock_guard lock(mutex_);
    if (box_ != box) guard_.reset();
    box_ = box;
    if (busy) guard_.suspend(now);
  }
  if (!thread_.joinable()) thread_ = std::thread(&SceneWatcher::run, this);
}

void SceneWatcher::run() {
  try {
    watch();
  } catch (...) {
    report_failure();
  }
}

void SceneWatcher::watch() {
  const std::unique_ptr<platform::ScreenGrabber> screen = services_.make_grabber();
  ReferenceGrab reference;
  while (!stop_.wait(services_.period)) {
    std::optional<platform::Box> box;
    {
      std::lock_guard lock(mutex_);
      box = box_;
    }
    if (!box) continue;
    // The image work stays outside the lock, which the engine thread takes in every step.
    cv::Mat current = thumbnail(reference.grab(*screen, *box));
    std::optional<double> score;
    {
      std::lock_guard lock(mutex_);
      score = guard_.observe_thumbnail(std::move(current), services_.clock.now());
    }
    if (score) on_change_(reported_score(*score));
  }
}

// Runs inside the handler of the failure that ended the thread; nothing leaves it.
void SceneWatcher::report_failure() {
  try {
    services_.log.exception("SCENE_WATCH_FAILED %s", {core::describe(std::current_exception())});
    if (!services_.on_failure) return;
    try {
      services_.on_failure();
    } catch (...) {
      services_.log.exception("SCENE_WATCH_FAILED %s", {core::describe(std::current_exception())});
    }
  } catch (...) {
    std::fprintf(stderr, "SCENE_WATCH_FAILED %s\n", core::describe(std::current_exception()).c_str());
  }
}

}  // namespace vision
