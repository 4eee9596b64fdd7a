// The entry's argument list, the engine configuration and the attempt monitor.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/json.h"
#include "core/pyjson.h"
#include "engine/run/attempt_monitor.h"
#include "engine/run/engine_arguments.h"
#include "engine/run/engine_config.h"
#include "vision/detection.h"

namespace engine {
namespace {

using core::Json;

const std::string kRefusal = "argument --line-length: Длина: 0 (выкл.) или положительное число с точностью до 0,1 м";

std::vector<std::string> worker_arguments(const std::string& action, const std::string& length) {
  return {"--gui-control", "--fish-action", action, "--line-length", length};
}

TEST(EngineArguments, LineLengthTable) {
  struct Case {
    std::string text;
    std::optional<double> metres;  // nullopt: refused
  };
  const std::vector<Case> cases = {
      {"0", 0.0},           {" 3,5 ", 3.5},        {"3.50", 3.5},
      {"3.0", 3.0},         {"12.3", 12.3},        {"3.25", std::nullopt},
      {"-1", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt},
      {"", std::nullopt},   {"abc", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("'" + c.text + "'");
    for (const auto& arguments :
         {worker_arguments("keep", c.text), std::vector<std::string>{"--line-length=" + c.text}}) {
      if (c.metres) {
        const EngineOptions options = parse_engine_arguments(arguments);
        ASSERT_TRUE(options.line_length.has_value());
        EXPECT_EQ(*options.line_length, *c.metres);
      } else {
        try {
          parse_engine_arguments(arguments);
          ADD_FAILURE() << "accepted";
        } catch (const ArgumentError& e) {
          EXPECT_EQ(e.what(), kRefusal);
        }
      }
    }
  }
}

TEST(EngineArguments, OptionsAndRefusals) {
  EngineOptions worker = parse_engine_arguments(worker_arguments("release", "0.0"));
  EXPECT_TRUE(worker.gui_control);
  EXPECT_EQ(worker.fish_action, "release");
  EXPECT_EQ(worker.line_length, 0.0);

  EngineOptions bare = parse_engine_arguments({});
  EXPECT_FALSE(bare.gui_control);
  EXPECT_EQ(bare.fish_action, "keep");
  EXPECT_FALSE(bare.line_length.has_value());

  EXPECT_EQ(parse_engine_arguments({"--fish-action=release", "--fish-action", "keep"}).fish_action, "keep");

  const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
      {{"--fish-action", "eat"}, "argument --fish-action: invalid choice: 'eat' (choose from 'keep', 'release')"},
      {{"--fish-action"}, "argument --fish-action: expected one argument"},
      {{"--line-length", "--gui-control"}, "argument --line-length: expected one argument"},
      {{"--gui-control=1"}, "argument --gui-control: ignored explicit argument '1'"},
      {{"--gui-control", "--verbose", "x"}, "unrecognized arguments: --verbose x"},
  };
  for (const auto& [arguments, message] : refused) {
    try {
      parse_engine_arguments(arguments);
      ADD_FAILURE() << message;
    } catch (const ArgumentError& e) {
      EXPECT_EQ(e.what(), message);
    }
  }
}

TEST(EngineConfig, DefaultsAreThe27EngineKeysWithTheLineLockOn) {
  const Json defaults = DEFAULTS();
  std::vector<std::string> keys;
  for (const auto& [key, value] : defaults.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"match_threshold",
                                            "reel_match_threshold",
                                            "tracking_match_threshold",
                                            "wave_min_height",
                                            "wave_min_width",
                                            "require_distinct_shade",
                                            "wave_shade_ratio_min",
                                            "wave_shade_ratio_max",
                                            "wave_shade_reference_min",
                                            "hook_lead_pixels",
                                            "hook_tolerance_pixels",
                                            "hook_cooldown_seconds",
                                            "hook_plan_horizon_seconds",
                                            "hook_occlusion_seconds",
                                            "hook_wheel_delta",
                                            "hook_wheel_delay_seconds",
                                            "max_frame_age_seconds",
                                            "hold_moves_right",
                                            "control_lookahead_seconds",
                                            "reel_velocity_tau_seconds",
                                            "ui_recovery_seconds",
                                            "search_interval_seconds",
                                            "target_fps",
                                            "auto_cast",
                                            "tracking_capture",
                                            "line_lock_meters",
                                            "experimental_hook_bias_ms"}));
  EXPECT_EQ(core::dumps(defaults),
            "{\"match_threshold\": 0.68, \"reel_match_threshold\": 0.62, \"tracking_match_threshold\": 0.5, "
            "\"wave_min_height\": 12, \"wave_min_width\": 14, \"require_distinct_shade\": false, "
            "\"wave_shade_ratio_min\": 0.55, \"wave_shade_ratio_max\": 0.94, \"wave_shade_reference_min\": 55.0, "
            "\"hook_lead_pixels\": 0.0, \"hook_tolerance_pixels\": 3.0, \"hook_cooldown_seconds\": 1.1, "
            "\"hook_plan_horizon_seconds\": 0.075, \"hook_occlusion_seconds\": 0.18, \"hook_wheel_delta\": -120, "
            "\"hook_wheel_delay_seconds\": 0.03, \"max_frame_age_seconds\": 0.1, \"hold_moves_right\": true, "
            "\"control_lookahead_seconds\": 0.035, \"reel_velocity_tau_seconds\": 0.025, "
            "\"ui_recovery_seconds\": 4.0, \"search_interval_seconds\": 0.5, \"target_fps\": 60, "
            "\"auto_cast\": true, \"tracking_capture\": true, \"line_lock_meters\": 3.0, "
            "\"experimental_hook_bias_ms\": 0.0}");
}

TEST(EngineConfig, RunConfigurationLaysOverTheDefaults) {
  const Json run_config =
      Json{{"match_threshold", 0.7}, {"trap_enabled", true}, {"toggle_hotkey", {{"keys", {17, 90}}}}};
  const Json cfg = load_config(run_config);
  ASSERT_EQ(cfg.size(), 29u);
  auto it = cfg.begin();
  EXPECT_EQ(it.key(), "match_threshold");
  EXPECT_EQ(it.value(), 0.7);
  const Json defaults = DEFAULTS();
  for (auto d = std::next(defaults.begin()); d != defaults.end(); ++d) {
    ++it;
    EXPECT_EQ(it.key(), d.key());
    EXPECT_EQ(it.value(), d.value());
  }
  EXPECT_EQ((++it).key(), "trap_enabled");
  EXPECT_EQ((++it).key(), "toggle_hotkey");
  EXPECT_EQ(cfg["line_lock_meters"], 3.0);
  EXPECT_EQ(run_config.size(), 3u);  // the run configuration stays as it was
  EXPECT_EQ(load_config(Json{{"line_lock_meters", "7"}})["line_lock_meters"], "7");  // taken as it is
}

vision::Detection frame(const std::string& phase, bool measured) {
  vision::Detection d;
  d.phase = phase;
  if (measured) d.info = Json{{"fish", 410}};
  return d;
}

TEST(AttemptMonitor, OutcomeTable) {
  struct Step {
    std::string phase;
    bool measured;
    double now;
    std::optional<std::string> outcome;
  };
  struct Case {
    const char* name;
    std::vector<double> arms;  // arm times, all before the steps
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {"idle", {}, {{"reel", true, 10.1, std::nullopt}, {"reel", true, 10.2, std::nullopt}}},
      {"two reel frames",
       {10.0},
       {{"reel", true, 10.1, std::nullopt}, {"reel", true, 10.2, "reel_observed"}, {"reel", true, 10.3, std::nullopt}}},
      {"a hook frame breaks the run",
       {10.0},
       {{"reel", true, 10.1, std::nullopt},
        {"hook", true, 10.2, std::nullopt},
        {"reel", true, 10.3, std::nullopt},
        {"reel", true, 10.4, "reel_observed"}}},
      {"empty info never counts",
       {10.0},
       {{"reel", false, 10.1, std::nullopt},
        {"reel", false, 10.2, std::nullopt},
        {"reel", false, 15.0, std::nullopt},
        {"reel", false, 15.01, "unconfirmed"},
        {"reel", true, 15.02, std::nullopt}}},
      {"late reel frame is unconfirmed", {10.0}, {{"reel", true, 15.25, "unconfirmed"}}},
      {"armed again",
       {10.0, 14.0},
       {{"reel", true, 18.5, std::nullopt}, {"reel", false, 19.0, std::nullopt}, {"reel", true, 19.25, "unconfirmed"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AttemptMonitor monitor;
    for (double at : c.arms) monitor.arm(at);
    for (const Step& step : c.steps) {
      EXPECT_EQ(monitor.observe(frame(step.phase, step.measured), step.now), step.outcome) << step.now;
    }
  }
}

TEST(AttemptMonitor, ArmingAgainForgetsEarlierReelFrames) {
  AttemptMonitor monitor;
  monitor.arm(10.0);
  EXPECT_EQ(monitor.observe(frame("reel", true), 10.1), std::nullopt);
  monitor.arm(14.0);
  EXPECT_EQ(monitor.observe(frame("reel", true), 14.1), std::nullopt);
  EXPECT_EQ(monitor.observe(frame("reel", true), 14.2), "reel_observed");
}

}  // namespace
}  // namespace engine
