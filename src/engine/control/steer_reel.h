#pragma once
// The stopping-distance steering law: predicts where the fish marker will lie relative to the bar
// once the bar has been braked to rest, and pushes towards it outside a deadband of 1.2 px.
#include "engine/control/reel_decision.h"

namespace engine {

inline constexpr double kSteerDeadbandPixels = 1.2;

// Stateless. The details hold "method" ("velocity_and_stopping_distance"), "distance",
// "relative_velocity", "reaction_ms", "latency_motion_px", "stopping_distance_px",
// "predicted_stop_error", "assumed_deceleration" and "held", in that order. Inside the deadband the
// input in force (`in.held`) continues.
ReelDecision steer_reel(const ReelInput& in, double deceleration = kDefaultDeceleration);

}  // namespace engine
