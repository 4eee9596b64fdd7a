// Shade classification, the wave size rules and the cutting of a wave profile into groups, at the
// exact edges of their thresholds.
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/json.h"
#include "core/pyjson.h"
#include "vision/waves/hook_wave_size.h"
#include "vision/waves/shade_filter.h"
#include "vision/waves/wave_groups.h"

namespace {

using vision::classify_shade;

TEST(ClassifyShade, EdgesOfTheAcceptedRangeAndTheSameBand) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::optional<double> ratio;
    double minimum;
    const char* kind;
    bool ok;
  };
  const std::vector<Case> cases{
      {std::nullopt, 0.1, "unknown", false},
      {nan, 0.1, "unknown", false},
      {inf, 0.1, "unknown", false},
      {-inf, 0.1, "unknown", false},
      {0.0, 0.1, "unknown", false},
      {-0.5, 0.1, "unknown", false},
      {0.4499, 0.1, "unknown", false},
      {0.45, 0.1, "darker", true},
      {1.8, 0.1, "brighter", true},
      {1.8001, 0.1, "unknown", false},
      {1.0, 0.1, "same", false},
      {0.95, 0.1, "same", false},
      {1.05, 0.1, "same", false},
      {0.9, 0.1, "same", false},     // 1.0 - 0.9 < 0.1
      {1.1, 0.1, "brighter", true},  // 1.1 - 1.0 > 0.1 in doubles
      {0.89, 0.1, "darker", true},
      {1.0, 0.0, "brighter", true},
  };
  for (const auto& c : cases) {
    const auto got = classify_shade(c.ratio, c.minimum);
    const std::string label = c.ratio ? std::to_string(*c.ratio) : "none";
    EXPECT_EQ(got.kind, c.kind) << label << " min " << c.minimum;
    EXPECT_EQ(got.ok, c.ok) << label << " min " << c.minimum;
  }
}

TEST(MediumWaveAllowed, HeightWidthAndPulseRatioEdges) {
  struct Case {
    const char* record;
    bool allowed;
  };
  const std::vector<Case> cases{
      {R"({"height": 12.0, "width": 14, "small_pulse_height": 7.5})", true},  // 12 / 7.5 = 1.6
      {R"({"height": 11.9, "width": 14, "small_pulse_height": 7.5})", false},
      {R"({"height": 11.9, "width": 40, "small_pulse_height": null})", false},
      {R"({"height": 12.0, "width": 13, "small_pulse_height": 7.5})", false},
      {R"({"height": 12.0, "width": 14, "small_pulse_height": 7.6})", false},
      {R"({"height": 12.0, "width": 14, "small_pulse_height": 0.0})", false},
      {R"({"height": 12.0, "width": 14, "small_pulse_height": null})", false},
      {R"({"height": 12.0, "width": 14})", false},
      {R"({"height": 12.0, "width": 18, "small_pulse_height": null})", true},
      {R"({"height": 12.0, "width": 18, "small_pulse_height": 0.0})", true},
      {R"({"height": 30.0})", false},
      {R"({"width": 30})", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(vision::medium_wave_allowed(core::Json::parse(c.record)), c.allowed) << c.record;
}

// A frame without small pulses: three dim reference bars (3 high, 3 long) far left, and a wave of
// height 16 over columns 200..222 made of three bright bars; needle at 152.
struct DimFrame {
  std::vector<double> profile = std::vector<double>(300, 0.0);
  core::Json record;
  double needle_center = 152.0;

  DimFrame() {
    for (int start : {20, 40, 60}) bar(start, 3, 3.0);
    for (int start : {200, 205, 210}) bar(start, 2, 16.0);
    record = core::Json::parse(
        R"({"distance": 59.0, "entry_distance": 48.0, "onset_distance": 48.0,
            "exit_distance": 70.0, "height": 16.0, "apex_distance": 59.0, "width": 23,
            "small_pulse_height": null, "height_ratio": null, "large_wave": false,
            "size_method": "wide_wave_geometry", "shade_ratio": null, "shade_kind": "unknown",
            "shade_ok": false})");
  }
  void bar(int start, int length, double height) {
    for (int c = start; c < start + length; ++c) profile[c] = height;
  }
  void clear(int start, int length) { bar(start, length, 0.0); }
  // The wave moved to start at `left`, its bars given anew.
  void wave_at(int left, int width, std::vector<int> bar_starts) {
    clear(150 - 30, 130);
    record["onset_distance"] = left - needle_center;
    record["exit_distance"] = left + width - 1 - needle_center;
    record["width"] = width;
    for (int s : bar_starts) bar(s, 2, 16.0);
  }
};

struct DimCase {
  const char* name;
  std::function<void(DimFrame&)> change;
  bool marked;
};

TEST(RecoverDimLargeWaves, MarksOnlyWavesThatPassEveryTest) {
  const std::vector<DimCase> cases{
      {"the base frame", [](DimFrame&) {}, true},
      {"width 17", [](DimFrame& f) { f.record["width"] = 17; }, false},
      {"width 46", [](DimFrame& f) { f.record["width"] = 46; }, false},
      {"width 45", [](DimFrame& f) { f.record["width"] = 45; }, true},
      {"height 15.9", [](DimFrame& f) { f.record["height"] = 15.9; }, false},
      {"already large", [](DimFrame& f) { f.record["large_wave"] = true; }, false},
      {"has a small-pulse height", [](DimFrame& f) { f.record["small_pulse_height"] = 6.0; }, false},
      {"only two reference bars", [](DimFrame& f) { f.clear(60, 3); }, false},
      {"dim reference exactly 4.0",
       [](DimFrame& f) {
         for (int s : {20, 40, 60}) f.bar(s, 3, 4.0);
       },
       true},
      {"dim reference 5.0",
       [](DimFrame& f) {
         f.bar(20, 3, 4.0);
         f.bar(40, 3, 5.0);
         f.bar(60, 3, 5.0);
       },
       false},
      // The third reference bar replaced by one at the edge of each rule.
      {"bar of length 2",
       [](DimFrame& f) {
         f.clear(60, 3);
         f.bar(60, 2, 3.0);
       },
       true},
      {"bar of length 1",
       [](DimFrame& f) {
         f.clear(60, 3);
         f.bar(60, 1, 3.0);
       },
       false},
      {"bar of length 5",
       [](DimFrame& f) {
         f.clear(60, 3);
         f.bar(60, 5, 3.0);
       },
       true},
      {"bar of length 6",
       [](DimFrame& f) {
         f.clear(60, 3);
         f.bar(60, 6, 3.0);
       },
       false},
      {"bar height 2.0", [](DimFrame& f) { f.bar(60, 3, 2.0); }, true},
      {"values below 2.0 are no bar", [](DimFrame& f) { f.bar(60, 3, 1.9); }, false},
      {"bar height 7.0", [](DimFrame& f) { f.bar(60, 3, 7.0); }, true},
      {"bar height 7.5", [](DimFrame& f) { f.bar(60, 3, 7.5); }, false},
      {"bar starting in column 3",
       [](DimFrame& f) {
         f.clear(60, 3);
         f.bar(3, 3, 3.0);
       },
       true},
      {"bar starting in column 2",
       [](DimFrame& f) {
         f.clear(60, 3);
         f.bar(2, 3, 3.0);
       },
       false},
      {"bar ending in column 296",
       [](DimFrame& f) {
         f.clear(60, 3);
         f.bar(294, 3, 3.0);
       },
       true},
      {"bar ending in column 297",
       [](DimFrame& f) {
         f.clear(60, 3);
         f.bar(295, 3, 3.0);
       },
       false},
      {"bar ending 9 before the wave",
       [](DimFrame& f) {
         f.clear(60, 3);
         f.bar(188, 3, 3.0);
       },
       true},
      {"bar ending 8 before the wave",
       [](DimFrame& f) {
         f.clear(60, 3);
         f.bar(189, 3, 3.0);
       },
       false},
      {"bar starting 9 after the wave",
       [](DimFrame& f) {
         f.clear(60, 3);
         f.bar(232, 3, 3.0);
       },
       true},
      {"bar starting 8 after the wave",
       [](DimFrame& f) {
         f.clear(60, 3);
         f.bar(231, 3, 3.0);
       },
       false},
      {"bar ending 11 before the needle",
       [](DimFrame& f) {
         f.clear(60, 3);
         f.bar(138, 3, 3.0);
       },
       true},
      {"bar ending 10 before the needle",
       [](DimFrame& f) {
         f.clear(60, 3);
         f.bar(139, 3, 3.0);
       },
       false},
      {"two core bars off the needle", [](DimFrame& f) { f.clear(210, 2); }, false},
      {"core bars below 0.6 of the height", [](DimFrame& f) { f.bar(210, 2, 9.5); }, false},
      {"core bar at 0.6 of the height", [](DimFrame& f) { f.bar(210, 2, 9.6); }, true},
      {"spanning the needle, two core bars",
       [](DimFrame& f) {
         f.wave_at(142, 23, {143, 160});
       },
       true},
      {"spanning the needle, one core bar within 5 of it",
       [](DimFrame& f) {
         f.wave_at(142, 23, {148, 160});
       },
       false},
  };
  for (const auto& c : cases) {
    DimFrame f;
    c.change(f);
    core::Json peaks = core::Json::array({f.record});
    vision::recover_dim_large_waves(peaks, f.profile, f.needle_center);
    if (!c.marked) {
      EXPECT_EQ(peaks[0], f.record) << c.name;
      continue;
    }
    EXPECT_TRUE(peaks[0]["large_wave"].get<bool>()) << c.name;
    EXPECT_EQ(peaks[0]["size_method"], "relative_dim_pulses") << c.name;
    EXPECT_EQ(peaks[0]["dim_reference_count"], 3) << c.name;
  }
}

TEST(RecoverDimLargeWaves, UpdatesInPlaceAndAppendsTheCountLast) {
  DimFrame f;
  core::Json peaks = core::Json::array({f.record, f.record});
  peaks[1]["large_wave"] = true;
  vision::recover_dim_large_waves(peaks, f.profile, f.needle_center);
  EXPECT_EQ(core::dumps(peaks[0]),
            R"({"distance": 59.0, "entry_distance": 48.0, "onset_distance": 48.0, )"
            R"("exit_distance": 70.0, "height": 16.0, "apex_distance": 59.0, "width": 23, )"
            R"("small_pulse_height": 3.0, "height_ratio": 5.333, "large_wave": true, )"
            R"("size_method": "relative_dim_pulses", "shade_ratio": null, "shade_kind": "unknown", )"
            R"("shade_ok": false, "dim_reference_count": 3})");
  EXPECT_FALSE(peaks[1].contains("dim_reference_count"));
}

TEST(RecoverDimLargeWaves, IgnoresProfilesOfTheWrongLengthOrWithNonFiniteValues) {
  DimFrame f;
  const core::Json before = core::Json::array({f.record});
  core::Json peaks = before;
  std::vector<double> short_profile(f.profile.begin(), f.profile.end() - 1);
  vision::recover_dim_large_waves(peaks, short_profile, f.needle_center);
  EXPECT_EQ(peaks, before);
  f.profile[250] = std::numeric_limits<double>::quiet_NaN();
  vision::recover_dim_large_waves(peaks, f.profile, f.needle_center);
  EXPECT_EQ(peaks, before);
}

using Runs = std::vector<std::pair<int, int>>;  // (left, width)

Runs group_runs(const std::vector<std::pair<int, int>>& marked, int height, int bridge_side = 0) {
  vision::WaveStrip strip;
  strip.needle_center = 152.0;
  strip.needle_lo = 148;
  strip.needle_hi = 156;
  for (const auto& [from, to] : marked)
    for (int c = from; c <= to; ++c) strip.heights[c] = height;
  if (bridge_side > 0)
    for (int c = 163; c <= 170; ++c) strip.heights[c] = bridge_side;
  Runs runs;
  for (const auto& g : vision::wave_groups(strip, 12.0)) runs.emplace_back(g.left, g.width);
  return runs;
}

TEST(WaveGroups, ClosingAtTheStripEndsGapsAndTheNeedleBridge) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> marked;  // inclusive column ranges of height `height`
    int height;
    int right_side;  // height of columns 163..170 (0: none)
    Runs runs;
  };
  const std::vector<Case> cases{
      {"two columns at the left end", {{0, 1}}, 6, 0, {{0, 2}}},
      {"within 3 of the left end reaches it", {{3, 10}}, 6, 0, {{0, 11}}},
      {"4 from the left end stays", {{4, 10}}, 6, 0, {{4, 7}}},
      {"within 3 of the right end reaches it", {{289, 296}}, 6, 0, {{289, 11}}},
      {"4 from the right end stays", {{289, 295}}, 6, 0, {{289, 7}}},
      {"a single column is dropped", {{40, 40}}, 6, 0, {}},
      {"height 4 is not marked", {{40, 60}}, 4, 0, {}},
      {"gap of 6 closed", {{40, 49}, {56, 65}}, 6, 0, {{40, 26}}},
      {"gap of 7 splits", {{40, 49}, {57, 66}}, 6, 0, {{40, 10}, {57, 10}}},
      {"bridge over 20 columns", {{128, 143}}, 12, 6, {{128, 43}}},
      {"no bridge when both sides are low", {{128, 143}}, 11, 6, {{128, 16}, {163, 8}}},
      {"no bridge over 21 columns", {{128, 142}}, 12, 6, {{128, 15}, {163, 8}}},
      {"right side tall enough alone", {{128, 143}}, 6, 12, {{128, 43}}},
  };
  for (const auto& c : cases) EXPECT_EQ(group_runs(c.marked, c.height, c.right_side), c.runs) << c.name;
}

}  // namespace
