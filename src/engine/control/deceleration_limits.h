#pragma once
// Bounds of the braking deceleration (px/s^2) that the steering law assumes and the motion model
// learns.
namespace engine {

inline constexpr double kMinDeceleration = 300.0;
inline constexpr double kMaxDeceleration = 4000.0;
inline constexpr double kDefaultDeceleration = 1000.0;

}  // namespace engine
