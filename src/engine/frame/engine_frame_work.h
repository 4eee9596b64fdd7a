#pragma once
// The work of an active engine iteration after the loop head: the keep-or-release dialog, the
// capture and its focus test, recognition, the line reading, the frame and wave ages and the
// performance log (observation), then the decision, the line-lock key, the attempt outcome, the
// left-button action, the diagnostics sample and the status and "phase" notices (control).
#include "engine/frame/frame_parts.h"
#include "engine/run/frame_work.h"

namespace engine {

// The factory the run calls once per run; `parts` fills the production objects where empty.
FrameWorkFactory make_frame_work(FrameParts parts = {});

}  // namespace engine
