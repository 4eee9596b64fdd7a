// The bite-wave reader on painted hook frames: the strip above the hook word with its needle,
// waves and small pulses, drawn by the scene painter and read back through the engine
// configuration.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "core/errors.h"
#include "core/json.h"
#include "core/pyjson.h"
#include "scene/bite_line.h"
#include "scene/scene.h"
#include "vision/waves/bite_wave.h"
#include "vision/waves/wave_frame_clock.h"

namespace {

using scene::barred_wave;
using scene::BiteLine;
using scene::flat_wave;
using vision::read_bite_wave;

const cv::Point kHook{810, 860};

core::Json engine_config() {
  return core::Json{{"wave_min_height", 12}, {"wave_min_width", 14}, {"wave_shade_reference_min", 55.0}};
}

// The game frame with the hook word at `anchor` and the bite line above it.
cv::Mat hook_frame(const BiteLine& line, cv::Point anchor = kHook, double noise = 0.0,
                   cv::Size window = {scene::kFrameWidth, scene::kFrameHeight}) {
  scene::Scene s;
  s.words.push_back({"hook", anchor});
  cv::Mat frame = scene::paint(s);
  if (window != frame.size()) frame = frame(cv::Rect({0, 0}, window)).clone();
  scene::draw_bite_line(frame, anchor, line);
  if (noise > 0.0) {  // the painter's own noise, laid over the finished frame
    scene::Scene noisy;
    noisy.background = frame;
    noisy.noise_sigma = noise;
    noisy.seed = 7;
    frame = scene::paint(noisy);
  }
  return frame;
}

core::Json read(const BiteLine& line, cv::Point anchor = kHook, double noise = 0.0) {
  return read_bite_wave(hook_frame(line, anchor, noise), anchor.x, anchor.y, engine_config());
}

// The painted heights by strip column (later waves over earlier ones).
std::vector<double> painted_profile(const BiteLine& line) {
  std::vector<double> profile(300, 0.0);
  for (const auto& w : line.waves)
    for (std::size_t i = 0; i < w.heights.size(); ++i) profile[w.left + i] = w.heights[i];
  return profile;
}

std::vector<double> profile_of(const core::Json& info) { return info.at("wave_profile").get<std::vector<double>>(); }

// Three small reference pulses (heights 9, 7, 7; shade 200 on the plate: contrast 164), a bright
// large barred wave, a dim narrow barred wave and a low wave across the needle.
BiteLine golden_line() {
  BiteLine line;
  line.waves = {flat_wave(20, 4, 9, 200),      flat_wave(40, 4, 7, 200),      flat_wave(60, 5, 7, 200),
                barred_wave(200, 23, 25, 236), barred_wave(240, 17, 15, 150), flat_wave(138, 30, 11, 235)};
  return line;
}

TEST(BiteWaveReader, GoldenFrameGivesTheWholeMapWithKeysTypesAndStamp) {
  const core::Json info = read(golden_line());
  ASSERT_FALSE(info.empty());
  EXPECT_EQ(profile_of(info), painted_profile(golden_line()));  // needle zone bridged at 11
  core::Json rest = info;
  rest.erase("wave_profile");
  EXPECT_EQ(core::dumps(rest), R"({"peaks": [{"distance": 59.0, "entry_distance": 48.0, "onset_distance": 48.0, )"
                               R"("exit_distance": 70.0, "height": 25.0, "apex_distance": 59.0, "width": 23, )"
                               R"("small_pulse_height": 7.0, "height_ratio": 3.571, "large_wave": true, )"
                               R"("size_method": "relative_pulses", "shade_ratio": 1.2195, "shade_kind": "brighter", )"
                               R"("shade_ok": true}, {"distance": 96.0, "entry_distance": 88.0, )"
                               R"("onset_distance": 88.0, "exit_distance": 104.0, "height": 15.0, )"
                               R"("apex_distance": 96.0, "width": 17, "small_pulse_height": 7.0, )"
                               R"("height_ratio": 2.143, "large_wave": false, "size_method": "relative_pulses", )"
                               R"("shade_ratio": 0.6951, "shade_kind": "darker", "shade_ok": true}], )"
                               R"("center_height": 11.0, "wave_stamp": 2242269521, "max_height": 25.0, )"
                               R"("center_groups": [{"left": 138, "width": 30, "height": 11.0}], )"
                               R"("shade_reference": 164.0, "small_pulse_height": 7.0, "needle_center": 152.0})");
  // Key order of the map, with the profile in third place.
  std::vector<std::string> keys;
  for (const auto& item : info.items()) keys.push_back(item.key());
  EXPECT_EQ(keys,
            (std::vector<std::string>{"peaks", "center_height", "wave_profile", "wave_stamp", "max_height",
                                      "center_groups", "shade_reference", "small_pulse_height", "needle_center"}));
  EXPECT_TRUE(info["wave_stamp"].is_number_unsigned());
  EXPECT_TRUE(info["wave_profile"][0].is_number_float());
}

TEST(BiteWaveReader, NoiseLeavesProfileAndStampAndMovesTheNeedleOnlySlightly) {
  const core::Json clean = read(golden_line());
  const core::Json noisy = read(golden_line(), kHook, 4.0);
  ASSERT_FALSE(noisy.empty());
  EXPECT_EQ(profile_of(noisy), profile_of(clean));
  EXPECT_EQ(noisy["wave_stamp"], clean["wave_stamp"]);
  EXPECT_NEAR(noisy["needle_center"].get<double>(), 152.0, 0.1);
  ASSERT_EQ(noisy["peaks"].size(), 2u);
  EXPECT_EQ(noisy["peaks"][0]["shade_kind"], "brighter");
  EXPECT_EQ(noisy["peaks"][1]["shade_kind"], "darker");
  EXPECT_TRUE(noisy["peaks"][0]["large_wave"].get<bool>());
}

TEST(BiteWaveReader, EmptyStripStampsTheZeroProfileAsZlibDoes) {
  const core::Json info = read(BiteLine{});
  EXPECT_EQ(profile_of(info), std::vector<double>(300, 0.0));
  EXPECT_EQ(info["wave_stamp"].get<std::uint32_t>(), 3040120786u);  // zlib.crc32(bytes(300))
  EXPECT_TRUE(info["peaks"].empty());
  EXPECT_TRUE(info["center_groups"].empty());
  EXPECT_TRUE(info["shade_reference"].is_null());
  EXPECT_TRUE(info["small_pulse_height"].is_null());
}

struct NeedleCase {
  const char* name;
  std::vector<scene::NeedleColumn> needle;
  bool found;
  double center;
};

TEST(BiteWaveReader, NeedleRulesAtTheirEdges) {
  std::vector<scene::NeedleColumn> eight, nine;
  for (int i = 0; i < 9; ++i) (i < 8 ? eight : nine).push_back({141 + 2 * i, 200});
  nine.insert(nine.begin(), eight.begin(), eight.end());
  const std::vector<NeedleCase> cases{
      {"mean exactly 90", {{152, 90}}, true, 152.0},
      {"mean 89", {{152, 89}}, false, 0.0},
      {"8 columns at 80 %", eight, true, 148.0},
      {"9 columns at 80 %", nine, false, 0.0},
      {"two separate columns", {{145, 200}, {160, 240}}, true, 153.182},
      {"column below 80 % ignored", {{150, 191}, {152, 240}}, true, 152.0},
      {"no needle", {}, false, 0.0},
  };
  for (const auto& c : cases) {
    BiteLine line;
    line.needle = c.needle;
    const core::Json info = read(line);
    EXPECT_EQ(!info.empty(), c.found) << c.name;
    if (c.found && !info.empty()) {
      EXPECT_EQ(info["needle_center"].get<double>(), c.center) << c.name;
    }
  }
}

TEST(BiteWaveReader, BrightWaterWithoutTheStripIsNoNeedle) {
  scene::Scene s;
  s.words.push_back({"hook", kHook});
  EXPECT_TRUE(read_bite_wave(scene::paint(s), kHook.x, kHook.y, engine_config()).empty());
}

struct BoundsCase {
  const char* name;
  cv::Point drawn;  // where the line is painted
  cv::Point read;   // the anchor given to the reader
  bool found;
};

TEST(BiteWaveReader, StripMustLieInsideTheFrame) {
  const int w = scene::kFrameWidth;
  const std::vector<BoundsCase> cases{
      {"centre row 18", {400, 51}, {400, 51}, true},
      {"centre row 17", {400, 51}, {400, 50}, false},
      {"x = 0", {0, 400}, {0, 400}, true},
      {"x = -1", {0, 400}, {-1, 400}, false},
      {"right edge on the last column", {w - 300, 400}, {w - 300, 400}, true},
      {"right edge past the frame", {w - 300, 400}, {w - 299, 400}, false},
      {"strip below the frame", {400, 400}, {400, 1097}, false},
  };
  BiteLine line;
  line.waves = {flat_wave(200, 20, 21)};
  for (const auto& c : cases) {
    const cv::Mat frame = hook_frame(line, c.drawn);
    const core::Json info = read_bite_wave(frame, c.read.x, c.read.y, engine_config());
    EXPECT_EQ(!info.empty(), c.found) << c.name;
  }
}

TEST(BiteWaveReader, RefusesFramesThatAreNotBgrAndConfigurationWithoutItsKeys) {
  const cv::Mat grey(1080, 1920, CV_8UC1, cv::Scalar(0));
  EXPECT_THROW(read_bite_wave(grey, kHook.x, kHook.y, engine_config()), std::invalid_argument);
  core::Json cfg = engine_config();
  cfg.erase("wave_shade_reference_min");
  try {
    read_bite_wave(hook_frame(BiteLine{}), kHook.x, kHook.y, cfg);
    FAIL() << "a missing required key must fail";
  } catch (const core::CodedError& e) {
    EXPECT_EQ(e.code(), "config_key_missing");
  }
}

struct PeakCase {
  const char* name;
  std::vector<scene::BiteWave> waves;
  std::vector<int> widths;  // widths of the reported peaks, in order
};

TEST(BiteWaveReader, GroupsAndPeakBounds) {
  const std::vector<PeakCase> cases{
      {"gap of 6 closed", {flat_wave(180, 12, 20), flat_wave(198, 12, 20)}, {30}},
      {"gap of 7 splits into two narrow groups", {flat_wave(180, 12, 20), flat_wave(199, 12, 20)}, {}},
      {"exactly min width and min height", {flat_wave(200, 14, 12)}, {14}},
      {"one column narrower", {flat_wave(200, 13, 12)}, {}},
      {"one row lower", {flat_wave(200, 14, 11)}, {}},
      {"centre exactly 100", {flat_wave(93, 15, 20)}, {}},
      {"centre 101", {flat_wave(94, 15, 20)}, {15}},
      {"centre exactly 290", {flat_wave(283, 15, 20)}, {}},
      // Ends within 3 columns of the strip's end: the closing carries the group to column 299.
      {"centre 289", {flat_wave(282, 15, 20)}, {18}},
      {"wider than 70 dropped", {flat_wave(190, 71, 20)}, {}},
      {"70 wide kept", {flat_wave(190, 70, 20)}, {70}},
  };
  for (const auto& c : cases) {
    BiteLine line;
    line.waves = c.waves;
    const core::Json info = read(line);
    std::vector<int> widths;
    for (const auto& p : info.at("peaks")) widths.push_back(p.at("width").get<int>());
    EXPECT_EQ(widths, c.widths) << c.name;
  }
}

TEST(BiteWaveReader, WaveAcrossTheNeedleAndTheNeedleBridge) {
  // A wave over the needle keeps its height on the interpolated columns: one group.
  BiteLine across;
  across.waves = {flat_wave(130, 46, 20)};
  const core::Json one = read(across);
  ASSERT_EQ(one["peaks"].size(), 1u);
  EXPECT_EQ(one["peaks"][0]["width"], 46);
  EXPECT_EQ(one["peaks"][0]["onset_distance"], -22.0);
  EXPECT_EQ(one["center_groups"], core::Json::parse(R"([{"left": 130, "width": 46, "height": 20.0}])"));
  EXPECT_EQ(one["center_height"], 20.0);

  // Low on the needle's right neighbour: the zone interpolates below 5, and the bridge joins the
  // two sides only when one side reaches wave_min_height.
  struct BridgeCase {
    const char* name;
    int left_height;
    std::vector<int> groups;  // widths of center_groups
  };
  for (const BridgeCase& c : std::vector<BridgeCase>{{"tall left side", 12, {40}}, {"both sides low", 11, {14, 10}}}) {
    BiteLine line;
    line.waves = {flat_wave(130, 14, c.left_height), flat_wave(144, 4, 2), flat_wave(157, 3, 2), flat_wave(160, 10, 6)};
    const core::Json info = read(line);
    std::vector<int> widths;
    for (const auto& g : info.at("center_groups")) widths.push_back(g.at("width").get<int>());
    EXPECT_EQ(widths, c.groups) << c.name;
  }
}

struct SizeCase {
  const char* name;
  std::vector<int> pulse_heights;  // small pulses (4 columns wide)
  int width;
  int height;
  bool large;
  const char* method;
  double ratio;  // height_ratio when the pulses give a median
};

TEST(BiteWaveReader, LargeWaveRuleByPulseMedianOrGeometry) {
  const std::vector<SizeCase> cases{
      {"median 6 needs 20", {5, 7}, 18, 20, true, "relative_pulses", 3.333},
      {"median 6 at 19", {5, 7}, 18, 19, false, "relative_pulses", 3.167},
      {"median 10 needs 25", {9, 11}, 18, 25, true, "relative_pulses", 2.5},
      {"median 10 at 24", {9, 11}, 18, 24, false, "relative_pulses", 2.4},
      {"width 17 never large", {5, 7}, 17, 33, false, "relative_pulses", 5.5},
      {"no pulses: 24 and 18 wide", {}, 18, 24, true, "wide_wave_geometry", 0.0},
      {"no pulses: 23", {}, 18, 23, false, "wide_wave_geometry", 0.0},
      {"no pulses, 17 wide", {}, 17, 33, false, "wide_wave_geometry", 0.0},
      {"a single pulse is no median", {7}, 18, 23, false, "wide_wave_geometry", 0.0},
  };
  for (const auto& c : cases) {
    BiteLine line;
    for (std::size_t i = 0; i < c.pulse_heights.size(); ++i)
      line.waves.push_back(flat_wave(20 + 20 * static_cast<int>(i), 4, c.pulse_heights[i], 200));
    line.waves.push_back(flat_wave(200, c.width, c.height));
    const core::Json info = read(line);
    ASSERT_EQ(info["peaks"].size(), 1u) << c.name;
    const core::Json& p = info["peaks"][0];
    EXPECT_EQ(p["large_wave"].get<bool>(), c.large) << c.name;
    EXPECT_EQ(p["size_method"], c.method) << c.name;
    if (c.pulse_heights.size() >= 2) {
      EXPECT_EQ(p["height_ratio"], c.ratio) << c.name;
    } else {
      EXPECT_TRUE(p["small_pulse_height"].is_null()) << c.name;
      EXPECT_TRUE(p["height_ratio"].is_null()) << c.name;
      EXPECT_TRUE(p["shade_ratio"].is_null()) << c.name;  // fewer than 2 reference pulses
      EXPECT_EQ(p["shade_kind"], "unknown") << c.name;
      EXPECT_FALSE(p["shade_ok"].get<bool>()) << c.name;
    }
  }
}

TEST(BiteWaveReader, DimPulsesLetATallBarredWaveCountAsLarge) {
  BiteLine line;
  line.waves = {flat_wave(20, 3, 3, 120), flat_wave(40, 3, 3, 120), flat_wave(60, 3, 3, 120), barred_wave(200, 23, 16)};
  const core::Json info = read(line);
  ASSERT_EQ(info["peaks"].size(), 1u);
  EXPECT_EQ(core::dumps(info["peaks"][0]),
            R"({"distance": 59.0, "entry_distance": 48.0, "onset_distance": 48.0, )"
            R"("exit_distance": 70.0, "height": 16.0, "apex_distance": 59.0, "width": 23, )"
            R"("small_pulse_height": 3.0, "height_ratio": 5.333, "large_wave": true, )"
            R"("size_method": "relative_dim_pulses", "shade_ratio": null, "shade_kind": "unknown", )"
            R"("shade_ok": false, "dim_reference_count": 3})");
  EXPECT_TRUE(info["small_pulse_height"].is_null());
}

TEST(BiteWaveReader, MovingWavesChangeTheStampAndRepeatsAgeOnTheFrameClock) {
  BiteLine start;
  start.waves = {flat_wave(20, 4, 7, 200), flat_wave(60, 4, 9, 200), barred_wave(250, 23, 25)};
  vision::WaveFrameClock clock;
  double distance = 0.0;
  struct Step {
    double at;
    double seconds_moved;
    bool duplicate;
    double age;
  };
  const std::vector<Step> steps{{10.00, 0.0, false, 0.0},
                                {10.02, 0.0, true, 0.02},  // the game has not redrawn yet
                                {10.04, 0.1, false, 0.0},  // 12 columns further left
                                {10.06, 0.2, false, 0.0}};
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const BiteLine line = scene::after_seconds(start, steps[i].seconds_moved, 120.0);
    const core::Json info = read(line, kHook, 3.0);
    ASSERT_EQ(info["peaks"].size(), 1u) << i;
    const double d = info["peaks"][0]["distance"].get<double>();
    if (steps[i].seconds_moved > 0.0) {
      EXPECT_NEAR(distance - d, 12.0, 1e-9) << i;
    }
    distance = d;
    const auto seen = clock.observe(vision::wave_stamp_of(info), steps[i].at, "hook");
    EXPECT_EQ(seen.duplicate, steps[i].duplicate) << i;
    EXPECT_NEAR(seen.age, steps[i].age, 1e-12) << i;
  }
}

TEST(BiteWaveReader, ReadsTheStripOfASmallerClient) {
  // The strip is read wherever the anchor lies, whatever the frame size.
  BiteLine line;
  line.waves = {flat_wave(200, 20, 21)};
  const cv::Mat frame = hook_frame(line, {500, 300}, 0.0, {800, 450});
  const core::Json info = read_bite_wave(frame, 500, 300, engine_config());
  ASSERT_EQ(info["peaks"].size(), 1u);
  EXPECT_EQ(info["peaks"][0]["distance"], 57.5);
}

}  // namespace
