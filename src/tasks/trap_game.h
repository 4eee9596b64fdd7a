#pragma once
// The trap minigame: a narrow vertical track near the right edge of the game window with a green
// zone on it, a white marker moving up and down the track and a bright stripe just above it. While
// it is on screen, the chore clicks the left button whenever the marker, projected a little ahead,
// lies inside the zone.
//
// measure and should_click are pure; TrapGame schedules the looks, confirms a sighting and plays.
// Everything runs on the engine thread; a play holds it for up to its budget (0.8 s).
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

#include "core/json_fwd.h"
#include "platform/desktop.h"
#include "tasks/chore_interfaces.h"
#include "tasks/region_grab.h"

namespace core {
class Clock;
class RunChannel;
}  // namespace core

namespace platform {
class ScreenGrabber;
}

namespace engine {
class WindowsInput;
}

namespace tasks {

// The captured strip of the reference frame: columns 1660..1734, rows 330..699.
inline const cv::Rect kTrapRegion{1660, 330, 75, 370};
inline constexpr int kTrapTrackLeft = 1707;  // track columns 1707..1716
inline constexpr int kTrapTrackRight = 1717;
inline constexpr int kTrapMarkerLeft = 1695;  // marker and stripe columns 1695..1729
inline constexpr int kTrapMarkerRight = 1730;
inline constexpr int kTrapTop = 358;     // first track row
inline constexpr int kTrapBottom = 682;  // end row of the track (last row 681)
inline constexpr double kTrapMargin = 8.0;
inline constexpr double kTrapLead = 0.015;
inline constexpr double kTrapHold = 0.035;
inline constexpr double kTrapRearm = 0.22;
inline constexpr double kTrapBudget = 0.8;
inline constexpr double kTrapLookPeriod = 0.15;
inline constexpr double kTrapConfirmDelay = 0.03;
inline constexpr double kTrapMissingLimit = 0.4;

using TrapZone = std::pair<int, int>;  // first and last reference row, both inclusive

struct TrapMeasure {
  std::optional<double> marker;  // reference row of the marker's centre
  std::optional<TrapZone> zone;
  bool present = false;
  // {"marker": ..., "zone": [top, bottom], "present": ...} with null for what is not seen.
  core::Json to_json() const;
};

// The measurement of one strip (370 rows by 75 columns, B,G,R).
TrapMeasure measure(const cv::Mat& strip);

// Whether marker + velocity * lead lies inside the zone, `margin` rows in from each end.
bool should_click(std::optional<double> marker, double velocity, const std::optional<TrapZone>& zone,
                  double lead = kTrapLead, double margin = kTrapMargin);

// The marker's speed in a play, from its samples: a sample counts when the marker moved more than
// 0.5 px since the last counted one, and then updates the speed only when the two lie strictly
// between 0.008 and 0.15 s apart (limited to -2000..2000 px/s, positive downwards).
class MarkerSpeed {
 public:
  // What became of a sample: dropped (no marker, or moved 0.5 px or less), counted as the last
  // sample only, or counted and used for the speed.
  enum class Use { dropped, counted, updated };
  Use sample(double captured, std::optional<double> marker);
  double velocity() const { return velocity_; }

 private:
  struct Sample {
    double time;
    double marker;
  };
  std::optional<Sample> last_;
  double velocity_ = 0.0;
};

// One pass of a play as a measuring observer sees it.
struct TrapPass {
  double captured = 0.0;  // clock time of the grab
  bool present = false;
  std::optional<double> marker;
  MarkerSpeed::Use use = MarkerSpeed::Use::dropped;
  double velocity = 0.0;  // the speed after this pass's sample
};
using TrapPassObserver = std::function<void(const TrapPass&)>;

class TrapGame final : public StepChore {
 public:
  // `channel` may be null; `clock` times the play and sleeps between its passes. `observer`, when
  // set, sees every pass of every play (measurements); the play does the same without it.
  TrapGame(bool enabled, core::RunChannel* channel, core::Clock& clock, TrapPassObserver observer = {});

  // The strip at its reference size. Valid until the next grab.
  const cv::Mat& grab(platform::ScreenGrabber& screen, const platform::Box& box);

  // Looks for the minigame every 0.15 s (0.03 s after a first sighting) outside "hook", "reel" and
  // "cast_power"; plays at the second sighting in a row. True when it played.
  bool tick(platform::ScreenGrabber& screen, const platform::Box& box, engine::WindowsInput& mouse, double now,
            std::string_view phase) override;

  // Plays until the minigame is gone for more than 0.4 s, input is blocked, the game loses the
  // foreground, or `budget` seconds have passed.
  void play(platform::ScreenGrabber& screen, const platform::Box& box, engine::WindowsInput& mouse,
            double budget = kTrapBudget);

 private:
  bool enabled_;
  core::RunChannel* channel_;
  core::Clock& clock_;
  TrapPassObserver observer_;
  double next_check_ = 0.0;
  int seen_ = 0;
  RegionGrab grabber_;
};

}  // namespace tasks
