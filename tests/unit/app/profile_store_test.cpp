#include "app/profile_store.h"

#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/json.h"
#include "core/pyjson.h"
#include "platform/files.h"
#include "settings_test_env.h"

namespace {

namespace fs = std::filesystem;
using core::Json;

class ProfileStoreTest : public ::testing::Test {
 protected:
  qf_test::SettingsEnv env;
  fs::path preferences() const { return env.data_folder() / "preferences.dat"; }
};

// Restores the working folder at the end of a test that changes it.
class WorkingFolder {
 public:
  explicit WorkingFolder(const fs::path& path) : saved_(fs::current_path()) { fs::current_path(path); }
  ~WorkingFolder() { fs::current_path(saved_); }

 private:
  fs::path saved_;
};

TEST_F(ProfileStoreTest, FolderIsBuiltFromTheEnvironmentAndCreatedEachTime) {
  EXPECT_EQ(app::folder(), env.data_folder());
  EXPECT_TRUE(fs::is_directory(env.data_folder()));
  EXPECT_EQ(app::folder(), env.data_folder());  // already there: no error

  {
    test_support::ScopedEnv unset("LOCALAPPDATA", std::nullopt);
    EXPECT_EQ(app::folder(), env.root() / "xdg-data" / "QUORVA_FISH");
    EXPECT_TRUE(fs::is_directory(env.root() / "xdg-data" / "QUORVA_FISH"));
  }

  test_support::ScopedEnv empty("LOCALAPPDATA", std::string());
  fs::create_directories(env.root() / "cwd");
  WorkingFolder cwd(env.root() / "cwd");
  EXPECT_EQ(app::folder(), fs::path("QUORVA_FISH"));
  EXPECT_TRUE(fs::is_directory(env.root() / "cwd" / "QUORVA_FISH"));
}

TEST_F(ProfileStoreTest, FolderBlockedByAFileFails) {
  qf_test::SettingsEnv::put(env.data_folder(), "not a folder");
  EXPECT_THROW(app::folder(), fs::filesystem_error);
  EXPECT_THROW(app::load_profile(), fs::filesystem_error);
}

TEST_F(ProfileStoreTest, TransformRoundTripsAnyBytes) {
  for (const std::string& data : {std::string(), std::string("\0\xff{}", 4), std::string(5000, 'x')}) {
    const std::string sealed = app::transform(data);
    EXPECT_NE(sealed, data);
    EXPECT_EQ(app::transform(sealed, true), data);
  }
  EXPECT_ANY_THROW(app::transform("{\"plain\": true}", true));
}

TEST_F(ProfileStoreTest, SaveThenLoadKeepsUnknownKeysTextAndOrder) {
  const Json value = Json::parse(
      R"({"zeta": "Плітка 🐟", "lang": "uk", "unknown_future_key": [1, 2.5, null], "alpha": {"b": 1, "a": 1.0}})");
  app::save_profile(value);

  EXPECT_TRUE(fs::exists(preferences()));
  EXPECT_FALSE(fs::exists(env.data_folder() / "preferences.tmp"));
  EXPECT_EQ(app::transform(platform::read_file(preferences()), true),
            R"({"zeta": "Плітка 🐟", "lang": "uk", "unknown_future_key": [1, 2.5, null], "alpha": {"b": 1, "a": 1.0}})");

  const Json loaded = app::load_profile();
  EXPECT_EQ(core::dumps(loaded), core::dumps(value));  // same members, order and number kinds
}

TEST_F(ProfileStoreTest, SaveReplacesTheWholeFile) {
  app::save_profile(Json{{"a", 1}, {"b", 2}});
  app::save_profile(Json{{"c", 3}});
  EXPECT_EQ(core::dumps(app::load_profile()), R"({"c": 3})");
}

TEST_F(ProfileStoreTest, MissingFileReadsAsEmptyAndCreatesOnlyTheFolder) {
  EXPECT_EQ(app::load_profile(), Json::object());
  EXPECT_TRUE(fs::is_directory(env.data_folder()));
  EXPECT_TRUE(fs::is_empty(env.data_folder()));
}

TEST_F(ProfileStoreTest, UnreadableFileReadsAsEmptyAndSaveFailureReachesTheCaller) {
  fs::create_directories(preferences());  // a folder where the file should be
  EXPECT_EQ(app::load_profile(), Json::object());
  EXPECT_THROW(app::save_profile(Json{{"a", 1}}), std::system_error);
  EXPECT_TRUE(fs::is_directory(preferences()));
}

TEST(EngineConfig, ExactKeysOrderAndNumberKinds) {
  EXPECT_EQ(
      core::dumps(app::ENGINE_CONFIG()),
      R"({"fish_size": "large", "variant_mode": "peak", "variant_wait_seconds": 0.0, "wave_large_min_height": 20.0, )"
      R"("wave_large_ratio": 2.5, "wave_large_fallback_height": 24.0, "match_threshold": 0.68, "reel_match_threshold": 0.62, )"
      R"("tracking_match_threshold": 0.5, "wave_min_height": 12, "wave_min_width": 14, "require_distinct_shade": false, )"
      R"("wave_shade_ratio_min": 0.55, "wave_shade_ratio_max": 0.94, "wave_shade_reference_min": 55.0, )"
      R"("hook_lead_pixels": 0.0, "hook_tolerance_pixels": 3.0, "hook_cooldown_seconds": 1.1, )"
      R"("hook_plan_horizon_seconds": 0.075, "hook_occlusion_seconds": 0.18, "hook_wheel_delta": -120, )"
      R"("hook_wheel_delay_seconds": 0.03, "max_frame_age_seconds": 0.1, "hold_moves_right": true, )"
      R"("control_lookahead_seconds": 0.035, "reel_velocity_tau_seconds": 0.025, "ui_recovery_seconds": 4.0, )"
      R"("search_interval_seconds": 0.5, "target_fps": 60, "auto_cast": true, "tracking_capture": true, )"
      R"("line_lock_meters": 0.0, "experimental_hook_bias_ms": 0.0})");
}

}  // namespace
