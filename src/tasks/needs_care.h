#pragma once
// Food and water care: watches the two need chips at the bottom of the game screen and, when a
// chip stays red, presses the quick-slot key of that need ("1" food, "2" water). A need still red
// after two presses is reported as an empty slot and left alone for five minutes.
//
// Runs on the engine thread inside the side-task host's step; keeps no lock.
#include <array>
#include <deque>
#include <string>
#include <string_view>

#include <opencv2/core/mat.hpp>

#include "app/worker_keys.h"
#include "core/json_fwd.h"
#include "platform/desktop.h"
#include "tasks/chore_interfaces.h"

namespace core {
class Logger;
class RunChannel;
}  // namespace core

namespace platform {
class ScreenGrabber;
}

namespace engine {
class WindowsInput;
}

namespace tasks {

enum class Need { food, water };  // visited in this order

struct NeedSlot {
  std::string_view name;  // "food" or "water"
  int vk;                 // virtual-key code of the quick-slot key
  int slot;               // slot number in events
  cv::Rect chip;          // chip rectangle in the reference frame
};

inline const std::array<NeedSlot, 2> kNeedSlots{{
    {"food", app::kFoodSlotKey, 1, cv::Rect(342, 1020, 60, 28)},
    {"water", app::kWaterSlotKey, 2, cv::Rect(412, 1020, 62, 28)},
}};

inline constexpr double kNeedsGap = 10.0;            // between two presses of this chore
inline constexpr double kNeedsSettle = 45.0;         // a pressed need's chip is not looked at
inline constexpr double kNeedsMissingPause = 300.0;  // a missing need's chip is not looked at
inline constexpr double kNeedsSampleInterval = 5.0;
inline constexpr int kNeedsConfirmations = 2;  // red samples in a row
inline constexpr int kNeedsPressesPerEpisode = 2;

// Whether a B,G,R chip shows a low need: at least 60 vivid pixels (saturation > 110, value > 120)
// of which at least 0.7 are red (hue <= 8 or >= 170 on OpenCV's 0..179 scale).
bool chip_is_red(const cv::Mat& chip);

class NeedsCare final : public StepChore {
 public:
  // On only when `settings` is an object whose "enabled" is exactly true. `channel` may be null.
  NeedsCare(const core::Json& settings, core::RunChannel* channel, core::Logger& log);

  bool enabled() const { return enabled_; }

  // One engine step: samples the chips every 5 s (not in "reel" or "cast_power"), and outside
  // "hook", "reel" and "cast_power" presses the first queued need when 10 s have passed since the
  // last accepted press. True only in the step in which a key was pressed.
  bool tick(platform::ScreenGrabber& screen, const platform::Box& box, engine::WindowsInput& mouse, double now,
            std::string_view phase) override;

  // Looks at the chips of the needs that are neither queued nor resting; may report a missing slot.
  void sample(platform::ScreenGrabber& screen, const platform::Box& box, double now);

  // The chip rectangle `rect` (reference frame) grabbed from the window `box` and resized to its
  // reference size, B,G,R.
  static cv::Mat grab(platform::ScreenGrabber& screen, const platform::Box& box, const cv::Rect& rect);

 private:
  void emit(std::string_view event, Need need);

  bool enabled_;
  core::RunChannel* channel_;
  core::Logger& log_;
  double next_sample_ = 0.0;
  std::array<int, 2> red_{0, 0};
  std::deque<Need> queue_;
  double last_done_ = -1000000000.0;
  std::array<double, 2> recheck_after_{0.0, 0.0};
  std::array<int, 2> presses_{0, 0};
};

}  // namespace tasks
