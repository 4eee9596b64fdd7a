#pragma once
// The tracking hook timer: follows one large bite wave from frame to frame, measures the wave
// speed, projects the click target over the frame's age and clicks at most once per wave when the
// wave reaches the click window of the configured strategy ("end", "peak", the onset strategy for
// any other text, or "baseline", which runs the base timer's strategy unchanged). It also keeps
// the hook phase bookkeeping and an optional wait after each cast.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "vision/hook/hook_timing.h"
#include "vision/hook/wave_motion.h"

namespace vision {

// The wave a tracking timer follows.
struct HookTrack {
  std::int64_t id = 0;                 // 1, 2, 3 ... per timer, never reused
  core::Json peak;                     // the wave's latest peak record
  double at = 0.0;                     // visible time of that record
  std::optional<core::Json> previous;  // the record before it
  std::optional<double> previous_at;
  bool fired = false;                // this wave has been clicked
  double confirmed_at = 0.0;         // last visible time the wave read as large
  core::Json max_height;             // greatest height while large
  core::Json confirmed_size_method;  // of the latest large reading (null when absent)
  core::Json confirmed_height_ratio;
  core::Json shade_ok;  // stays true once true

  // The record as a map with its eleven keys in order ("id", "peak", "at", "previous",
  // "previous_at", "fired", "confirmed_at", "max_height", "confirmed_size_method",
  // "confirmed_height_ratio", "shade_ok").
  core::Json to_json() const;
};

class VariantHookTiming : public HookTiming {
 public:
  enum class Mode { baseline, end, peak, onset };

  explicit VariantHookTiming(core::Json cfg);

  // Also forgets the tracked wave and the speed estimate; the track ids, the last attempt, the
  // cooldown and the post-cast wait stay.
  void clear_track() override;

  // Phase bookkeeping, called before each step: entering the cast phase forgets the wait, the cast
  // time and the track; "reel" and "result" forget the wait and the cast time; the first hook
  // frame without a wait starts one. "unknown" never counts as a phase change. Nothing happens in
  // the mode "baseline".
  void on_phase(std::string_view phase, double now);

  // A cast click was sent at `now` (from a detection of `phase`, which changes nothing): clears
  // the track and starts the post-cast wait. Works in every mode.
  void cast_sent(double now, std::string_view phase = {});

  // Seconds of post-cast wait left at `now`, never negative.
  double remaining_wait(double now) const;

  // Whether a peak record counts as a large wave: its "large_wave" is exactly true.
  virtual bool _large(const core::Json& peak) const;
  // The click target of a peak in this mode: "exit_distance" ("end"), the apex ("peak", with
  // "distance" for a record without "apex_distance") or "onset_distance" (other modes).
  virtual double _target(const core::Json& peak) const;
  // The track to act on in this frame, or null; may start, advance or drop the track.
  const HookTrack* _select(const core::Json& peaks, double visible_at);

  // Whether a peak record has finite "distance", "height", "width", "onset_distance" and
  // "exit_distance", a width of at least 14 and a height of at least wave_min_height.
  bool valid_geometry(const core::Json& peak) const;

  std::string_view step(const Detection& d, double now, double frame_age = 0.0) override;

  // How far (pixels, never positive) the waves have moved left since a picture `frame_age` old
  // was current: the speed over at most 0.045 s of age, at most 6 pixels; 0.0 without a speed.
  static double capture_compensation(std::optional<double> velocity, double frame_age);

  // The strategy text as configured, and the strategy it selects.
  const std::string& mode() const { return mode_text_; }
  Mode strategy() const { return strategy_; }
  double wait_seconds() const { return wait_seconds_; }
  const WaveMotion& motion() const { return motion_; }
  const std::optional<HookTrack>& track() const { return track_; }
  std::int64_t track_serial() const { return track_serial_; }
  std::optional<double> wait_until() const { return wait_until_; }
  const std::string& last_phase() const { return last_phase_; }
  std::optional<double> cast_at() const { return cast_at_; }
  double peak_window_early_pixels() const { return early_pixels_; }
  bool peak_bridge_empty_geometry() const { return bridge_empty_geometry_; }
  bool peak_adapt_to_sample_gap() const { return adapt_to_sample_gap_; }

 private:
  bool ready(const HookTrack& track, double projected, double center, double onset, double tail) const;
  void write_click_details(const HookTrack& track, double now, double frame_age, std::optional<double> velocity,
                           double compensation, double target, double projected);

  std::string mode_text_;
  Mode strategy_;
  double wait_seconds_;
  bool bridge_empty_geometry_;
  double early_pixels_;
  bool adapt_to_sample_gap_;
  WaveMotion motion_;
  std::optional<HookTrack> track_;
  std::vector<const core::Json*> valid_;  // scratch of _select: the frame's valid peaks
  std::int64_t track_serial_ = 0;
  std::optional<double> wait_until_;
  std::string last_phase_ = "unknown";
  std::optional<double> cast_at_;
};

}  // namespace vision
