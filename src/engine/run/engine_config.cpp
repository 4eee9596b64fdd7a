#include "engine/run/engine_config.h"

#include "app/profile_store.h"
#include "core/errors.h"
#include "core/json.h"

namespace engine {

// The preferences' engine defaults without the six keys that only the run configuration brings,
// and with the line lock on at 3 m.
core::Json DEFAULTS() {
  core::Json defaults = app::ENGINE_CONFIG();
  for (const char* key : {"fish_size", "variant_mode", "variant_wait_seconds", "wave_large_min_height",
                          "wave_large_ratio", "wave_large_fallback_height"}) {
    defaults.erase(key);
  }
  defaults["line_lock_meters"] = 3.0;
  return defaults;
}

core::Json load_config(const core::Json& run_config) {
  if (!run_config.is_object()) throw core::CodedError("run_config", "the run configuration is not an object");
  core::Json cfg = DEFAULTS();
  for (const auto& [key, value] : run_config.items()) cfg[key] = value;
  return cfg;
}

}  // namespace engine
