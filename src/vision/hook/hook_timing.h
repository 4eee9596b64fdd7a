#pragma once
// The base hook timer: the state every hook timer shares (its configuration, the last attempt, the
// planned click and the details of the last click) and the baseline strategy, which clicks once
// per large wave when its onset reaches the needle or has just jumped past it between two frames.
#include <optional>
#include <string_view>

#include "core/json.h"
#include "vision/detection.h"

namespace vision {

// The actions a hook timer answers a frame with. A controller may also plan a click ("hook_plan");
// the timers here never produce that one but treat it like a click wherever they read an action.
inline constexpr std::string_view kHookClick = "hook_click";
inline constexpr std::string_view kHookPlan = "hook_plan";
inline constexpr std::string_view kHookRelease = "release";

inline bool is_click_action(std::string_view action) { return action == kHookClick || action == kHookPlan; }

// The configuration values every hook timer reads; each key must be present in the configuration.
struct HookSettings {
  double max_frame_age_seconds = 0.1;   // older frames clear the track and never click
  double wave_min_height = 12.0;        // reference pixels
  double hook_cooldown_seconds = 1.1;   // least time between two clicks
  bool require_distinct_shade = false;  // by truth

  // Throws core::CodedError("config_key_missing") for a missing (or, for the numbers,
  // non-numeric) key.
  static HookSettings from_config(const core::Json& cfg);
};

class HookTiming {
 public:
  // The timer keeps its own copy of the configuration (subclasses may adjust that copy before it
  // reaches this constructor).
  explicit HookTiming(core::Json cfg);
  virtual ~HookTiming() = default;
  HookTiming(const HookTiming&) = delete;
  HookTiming& operator=(const HookTiming&) = delete;

  // Back to the state after construction: no attempt yet (-100.0), no details, no planned click,
  // and a cleared track.
  void reset();
  // Forgets the followed wave; the last attempt, the cooldown and the details stay.
  virtual void clear_track();

  // The baseline click target of a peak: "onset_distance", else "entry_distance", else "distance".
  static double target_distance(const core::Json& peak);

  // Told about each executed click sequence; no use in these timers.
  virtual void observe_timing(const core::Json& record) {}

  // One frame: `d` the frame's detection, `now` the decision time and `frame_age` how old its
  // picture is (seconds). Gives kHookClick (click now; click_at() and details() describe it) or
  // kHookRelease.
  virtual std::string_view step(const Detection& d, double now, double frame_age = 0.0);

  const core::Json& cfg() const { return cfg_; }
  const HookSettings& settings() const { return settings_; }
  double last_attempt() const { return last_attempt_; }
  const core::Json& details() const { return details_; }
  std::optional<double> click_at() const { return click_at_; }

  // The baseline wave track.
  struct Sighting {
    double at = 0.0;        // visible time
    double distance = 0.0;  // target distance
  };
  std::optional<Sighting> previous() const { return previous_; }
  std::optional<double> large_seen_at() const { return large_seen_at_; }
  bool consumed() const { return consumed_; }

 protected:
  // Records a click decided at `now` (the planned click time is `now` itself).
  void mark_click(double now);

  core::Json details_ = core::Json::object();
  std::optional<double> click_at_;

 private:
  bool baseline_large(const core::Json& peak) const;
  bool belongs_to_large_wave(const core::Json& peak, double visible_at) const;

  core::Json cfg_;
  HookSettings settings_;
  double last_attempt_ = -100.0;
  std::optional<Sighting> previous_;
  std::optional<double> large_seen_at_;
  bool consumed_ = false;
};

}  // namespace vision
