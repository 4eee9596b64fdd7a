#pragma once
// Watches for the game's messages that a fish got away or the line broke. For 20 s after each
// reeling phase the engine thread samples the lower-left message area once a second; a reader
// thread of the watcher's own recognises each sample and reports "fish_loss" at most once per
// armed period. The engine thread never waits for recognition: a sample that arrives while one
// is still waiting is dropped.
//
// A recognition failure marks the watcher unavailable, reports "notification_error" with the
// code "loss_ocr_unavailable" once and ends the reader; fishing goes on without the watcher.
#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <opencv2/core/mat.hpp>

#include "core/json_fwd.h"
#include "core/threads.h"
#include "platform/desktop.h"
#include "tasks/chore_interfaces.h"
#include "vision/screen_text.h"

namespace core {
class Clock;
class RunChannel;
}  // namespace core

namespace platform {
class ScreenGrabber;
}

namespace tasks {

// The screen region sampled for a game client box: the reference area (0, 500, 560x460) scaled
// by the box's size, each value rounded half to even, without a minimum size.
platform::Box loss_sample_region(const platform::Box& client);

// The first loss term (a folded word stem of a game message) found in `folded` text, in the
// terms' fixed order; std::nullopt when none occurs.
std::optional<std::string_view> find_loss_term(std::string_view folded);

// Grabs the region of `client` and returns it as a new 560x460 B,G,R sample (area interpolation).
// `scratch` is the grabber's reused four-channel buffer.
cv::Mat take_loss_sample(platform::ScreenGrabber& screen, const platform::Box& client, cv::Mat& scratch);

// What a sample says: the recognised text (read at 1.5 times its size, lines joined), its fold,
// and the loss term found in the fold. Recognition errors pass to the caller.
struct LossReading {
  std::string text;
  std::string folded;
  std::optional<std::string_view> term;
};
LossReading read_loss_sample(vision::ScreenText& ocr, const cv::Mat& sample);

class FishingAlerts final : public LossWatch {
 public:
  // `clock` is the one the engine's `now` comes from; `make_engine` gives the reader thread its
  // recognition engine (empty: the platform's default engine). Starts no thread.
  FishingAlerts(core::RunChannel& channel, core::Clock& clock, vision::ScreenText::EngineMaker make_engine = {});
  // Cuts the recognition under way short, if any (one that got to its end is dealt with in full),
  // ends the reader and joins it.
  ~FishingAlerts() override;
  FishingAlerts(const FishingAlerts&) = delete;
  FishingAlerts& operator=(const FishingAlerts&) = delete;

  // Every worker event, on the thread that emits it: the "reel_observed" outcome arms the watcher
  // and restarts its window; "result", "stopped" and the "paused" state disarm it.
  void observe(const std::string& event, const core::Json& data) override;

  // Engine thread, at every host step while alerts are wanted. Errors of the grab pass to the
  // caller. `phase` is the engine's phase ("unknown", "cast", "cast_power", "hook", "reel").
  void tick(platform::ScreenGrabber& screen, const platform::Box& client, double now, std::string_view phase) override;

  bool unavailable() const noexcept override { return unavailable_.load(); }
  // Sets the mark; true when this call set it, so that only one side reports the watcher's end.
  bool mark_unavailable() noexcept override { return !unavailable_.exchange(true); }
  bool armed() const noexcept { return armed_.load(); }

 private:
  void read_loop();
  // One sample: false when the reader must end.
  bool read_one(const cv::Mat& sample);

  core::RunChannel& channel_;
  core::Clock& clock_;
  std::atomic<bool> armed_{false};
  std::atomic<bool> unavailable_{false};
  std::atomic<bool> stopping_{false};
  double last_reel_ = 0.0;  // engine thread only
  double next_ = 0.0;       // engine thread only
  cv::Mat scratch_;         // engine thread only: the grabber's buffer
  vision::ScreenText ocr_;  // reader thread only
  // Samples for the reader; an empty image ends it.
  core::BlockingQueue<cv::Mat> pending_{1};
  std::thread reader_;  // started by the first sample
};

}  // namespace tasks
