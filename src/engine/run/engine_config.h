#pragma once
// The engine configuration of one run: the engine's own defaults overlaid by the run configuration
// that the GUI sent in its boot line.
#include "core/json_fwd.h"

namespace engine {

// The engine's defaults, 27 keys in their fixed order, integers and reals kept apart. A fresh map
// on every call.
core::Json DEFAULTS();

// A new map: every key of DEFAULTS in its order, then every key of `run_config` laid over it in
// the run configuration's order (a known key keeps its place and takes the new value, a new key
// goes to the end). Values are taken as they are: no type or range check, nothing removed.
// `run_config` must be an object.
core::Json load_config(const core::Json& run_config);

}  // namespace engine
