#include "app/profile_store.h"

#include <cstdlib>

#include "app/damaged_store.h"
#include "core/json.h"
#include "core/pyjson.h"
#include "platform/data_protection.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace app {
namespace {

constexpr const char* kFolderName = "QUORVA_FISH";
constexpr const char* kPreferencesFile = "preferences.dat";

}  // namespace

std::filesystem::path folder() {
  // An empty or relative LOCALAPPDATA is taken as it is, so the folder may be relative.
  const char* local = std::getenv("LOCALAPPDATA");
  std::filesystem::path root = local != nullptr ? std::filesystem::path(local) : platform::local_app_data();
  std::filesystem::path path = root / kFolderName;
  std::filesystem::create_directories(path);
  return path;
}

std::string transform(std::string_view data, bool decrypt) {
  const auto protection = platform::make_data_protection();
  return decrypt ? protection->unprotect(data) : protection->protect(data);
}

core::Json load_profile() {
  return read_store(folder() / kPreferencesFile, StoreForm::protected_json).value_or(core::Json::object());
}

void save_profile(const core::Json& value) {
  const std::filesystem::path path = folder() / kPreferencesFile;
  platform::write_atomic(path, transform(core::dumps(value, core::DumpOptions::raw_utf8())));
}

core::Json ENGINE_CONFIG() {
  return core::Json{
      {"fish_size", "large"},
      {"variant_mode", "peak"},
      {"variant_wait_seconds", 0.0},
      {"wave_large_min_height", 20.0},
      {"wave_large_ratio", 2.5},
      {"wave_large_fallback_height", 24.0},
      {"match_threshold", 0.68},
      {"reel_match_threshold", 0.62},
      {"tracking_match_threshold", 0.5},
      {"wave_min_height", 12},
      {"wave_min_width", 14},
      {"require_distinct_shade", false},
      {"wave_shade_ratio_min", 0.55},
      {"wave_shade_ratio_max", 0.94},
      {"wave_shade_reference_min", 55.0},
      {"hook_lead_pixels", 0.0},
      {"hook_tolerance_pixels", 3.0},
      {"hook_cooldown_seconds", 1.1},
      {"hook_plan_horizon_seconds", 0.075},
      {"hook_occlusion_seconds", 0.18},
      {"hook_wheel_delta", -120},
      {"hook_wheel_delay_seconds", 0.03},
      {"max_frame_age_seconds", 0.1},
      {"hold_moves_right", true},
      {"control_lookahead_seconds", 0.035},
      {"reel_velocity_tau_seconds", 0.025},
      {"ui_recovery_seconds", 4.0},
      {"search_interval_seconds", 0.5},
      {"target_fps", 60},
      {"auto_cast", true},
      {"tracking_capture", true},
      {"line_lock_meters", 0.0},
      {"experimental_hook_bias_ms", 0.0},
  };
}

}  // namespace app
