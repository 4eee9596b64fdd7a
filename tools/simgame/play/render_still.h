#pragma once
// --render STATE --out PNG: the play mode's picture of one state, painted without a display from
// a view with representative content (see sample_view), with the command line's client size,
// distractors, noise and seed, and written as a B,G,R PNG.
#include "sim_options.h"

namespace simgame {

// 0 when the file is written; 1 (with a message on standard error) when it cannot be.
int render_still(const SimOptions& options);

}  // namespace simgame
