#pragma once
// How fast the bite waves travel along the bite line, in reference pixels per second, measured by
// matching each hook frame's wave profile against an earlier one. Negative speeds move left
// (towards the needle); no other direction is accepted.
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "core/json_fwd.h"

namespace vision {

class WaveMotion {
 public:
  static constexpr std::size_t kProfileLength = 300;  // samples, one reference pixel each
  static constexpr std::size_t kHistoryLength = 16;   // remembered observations
  static constexpr std::size_t kSpeedWindow = 4;      // speeds in the median
  static constexpr double kReferenceAgeMin = 0.075;   // preferred age of the compared profile
  static constexpr double kReferenceAgeMax = 0.18;
  static constexpr double kTimeStepMin = 0.004;  // usable time between the two profiles
  static constexpr double kTimeStepMax = 0.18;
  static constexpr int kTemplateStart = 40;  // samples 40..259 of the current profile
  static constexpr int kTemplateLength = 220;
  static constexpr double kLeastSpread = 1.0;  // population standard deviation
  static constexpr double kLeastScore = 0.8;
  static constexpr double kSpeedMin = -1200.0;  // accepted speeds, both ends included
  static constexpr double kSpeedMax = -8.0;

  using Profile = std::array<float, kProfileLength>;
  struct Observation {
    double at = 0.0;  // visible time of the frame
    Profile profile{};
  };

  WaveMotion();

  // Forgets every observation and speed.
  void reset();

  // Feeds one hook frame: its "wave_profile" list (nullptr or a null value when the frame has
  // none) and its visible time. Gives the new velocity when this observation gave an accepted
  // speed, else none. A missing, mis-sized or non-finite profile resets the estimator; a time step
  // outside 0.004..0.18 s to the chosen reference keeps only this observation; a flat profile, a
  // weak or edge match, or an implausible speed discards the speeds but keeps the history.
  std::optional<double> observe(const core::Json* profile, double captured_at);
  std::optional<double> observe(std::span<const float> profile, double captured_at);

  // The latest observation (time and profile), none when the history is empty.
  const Observation* previous() const;
  std::size_t history_size() const { return count_; }
  // History entries oldest first.
  const Observation& history_at(std::size_t i) const;
  const std::vector<double>& speeds() const { return speeds_; }
  std::optional<double> velocity() const { return velocity_; }
  double quality() const { return quality_; }
  std::optional<double> shift() const { return shift_; }

  // Vertex offset of the parabola through three neighbouring scores, clamped to -0.5..0.5; 0.0
  // when the curvature term a - 2b + c is not above 1e-7 in magnitude (a flat top).
  static double parabola_offset(double a, double b, double c);
  // Whether a speed lies in the accepted range -1200..-8 px/s.
  static bool accepts_speed(double pixels_per_second);

 private:
  void push_history(double at, const Profile& profile);
  std::optional<double> refuse();
  std::optional<double> measure(double time_step);

  std::array<Observation, kHistoryLength> ring_{};
  std::size_t head_ = 0;   // slot of the oldest entry
  std::size_t count_ = 0;  // entries held
  std::vector<double> speeds_;
  std::optional<double> velocity_;
  double quality_ = 0.0;
  std::optional<double> shift_;
  Profile current_{};
  Profile reference_{};
};

}  // namespace vision
