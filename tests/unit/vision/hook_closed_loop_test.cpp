// The peak hook timer in a closed loop: a simulated bite line at 60 frames per second with large
// waves travelling left at a steady speed, captured at the engine's pace with varying processing
// delays and repeated game frames, read by the bite-wave reader, aged by the wave frame clock and
// timed by the peak timer exactly as the engine loop and the phase controller use them.
#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "hook_test_peaks.h"
#include "scene/bite_line.h"
#include "vision/hook/peak_hook_timing.h"
#include "vision/waves/bite_wave.h"
#include "vision/waves/wave_frame_clock.h"

namespace {

constexpr double kGameFps = 60.0;
constexpr int kStallEvery = 13;           // every 13th game frame repeats the one before
constexpr double kMaxProcessing = 0.040;  // frame age from capture to decision, 0..40 ms
constexpr double kCaptureAfterDraw = 0.004;
constexpr double kNeedleCenter = 152.0;  // the painter's needle: columns 151..153
constexpr double kWaveSpacingSeconds = 1.5;
// Large waves 40 columns wide: their tail lies about 17 columns behind the apex. (At 400 px/s a
// repeated game frame makes the wave jump 13 px between two pictures; waves 30 wide, whose tail
// is 12 px behind the apex, can then pass the "peak" window between two pictures.)
constexpr int kLargeWidth = 40;
constexpr int kLargeHeight = 28;
// Grey of the large waves: a column mean well below 80 % of the needle's, so that a wave under
// the needle does not read as a bright area.
constexpr int kLargeShade = 180;
const cv::Point kAnchor{30, 100};  // hook word in a 360 x 120 window
const cv::Size kWindow{360, 120};

// Where the peak timer aims within a painted hump: 70 % of the way from its apex (mean of the
// columns at 95 % of its height) to its tail (last column at 30 % of its height, at least 5).
double hump_target_offset() {
  const scene::BiteWave w = scene::hump_wave(0, kLargeWidth, kLargeHeight);
  double apex_sum = 0.0;
  int apex_count = 0;
  int tail = 0;
  for (int i = 0; i < kLargeWidth; ++i) {
    const double h = w.heights[i];
    if (h >= 0.95 * kLargeHeight) {
      apex_sum += i;
      ++apex_count;
    }
    if (h >= std::max(5.0, 0.3 * kLargeHeight)) tail = i;
  }
  const double apex = apex_sum / apex_count;
  return apex + 0.7 * (tail - apex);
}

// The bite line at time 0: large humps every kWaveSpacingSeconds of travel, entering from the
// right, and small pulses at irregular gaps, kept away from the humps.
struct Game {
  double speed = 0.0;  // pixels per second, leftwards
  scene::BiteLine world;
  std::vector<int> large_lefts;

  Game(double pixels_per_second, int large_waves) : speed(pixels_per_second) {
    for (int j = 0; j < large_waves; ++j)
      large_lefts.push_back(320 + static_cast<int>(std::lround(j * speed * kWaveSpacingSeconds)));
    std::mt19937 gaps(7);
    const int end = large_lefts.back() + 400;
    for (int p = 5; p < end; p += 25 + static_cast<int>(gaps() % 26)) {
      bool clear = true;
      for (int left : large_lefts) clear = clear && (p + 4 < left - 10 || p > left + kLargeWidth + 10);
      if (clear) world.waves.push_back(scene::flat_wave(p, 4, 8, 200));
    }
    for (int left : large_lefts) world.waves.push_back(scene::hump_wave(left, kLargeWidth, kLargeHeight, kLargeShade));
  }

  // The picture of game frame `n`: the line at time n / 60 with a little pixel noise.
  cv::Mat picture(long n) const {
    cv::Mat frame(kWindow, CV_8UC3, cv::Scalar::all(60));
    scene::draw_bite_line(frame, kAnchor, scene::after_seconds(world, n / kGameFps, speed));
    cv::Mat noise(kWindow, CV_8UC3);
    cv::RNG rng(static_cast<std::uint64_t>(n) + 1);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 7);
    cv::add(frame, noise, frame);
    cv::subtract(frame, cv::Scalar::all(3), frame);
    return frame;
  }

  // The target of large wave j relative to the needle at time t (pixels; negative: passed).
  double true_target(std::size_t j, double t) const {
    return large_lefts[j] + hump_target_offset() - speed * t - kNeedleCenter;
  }
  double crossing_time(std::size_t j) const { return true_target(j, 0.0) / speed; }
  // The wave whose target crosses the needle nearest to time t.
  std::size_t nearest_wave(double t) const {
    std::size_t best = 0;
    for (std::size_t i = 1; i < large_lefts.size(); ++i)
      if (std::fabs(t - crossing_time(i)) < std::fabs(t - crossing_time(best))) best = i;
    return best;
  }
};

struct Click {
  double now;
  core::Json details;
};

struct LoopRun {
  std::vector<Click> clicks;
  std::vector<std::string> reasons;  // one per processed frame
  int frames = 0;
  int duplicates = 0;
};

const std::set<std::string> kReasons = {"click_selected",
                                        "stale_frame",
                                        "not_hook_phase",
                                        "post_cast_wait",
                                        "no_wave_geometry",
                                        "size_filter_rejected",
                                        "shade_filter_rejected",
                                        "no_matching_large_track",
                                        "wave_already_clicked",
                                        "hook_cooldown",
                                        "large_confirmation_expired",
                                        "waiting_for_late_wave_window",
                                        "waiting_for_peak_window"};

// The engine loop's per-frame order: capture, read, clock, controller step, explain. Captures
// come 60 times a second, 4 ms after the game drew its frame; each frame is decided 0..40 ms
// after its capture (never before the previous decision).
LoopRun play(const Game& game, double until, std::uint32_t seed) {
  const core::Json cfg = hook_test::config();
  const double max_age = cfg["max_frame_age_seconds"];
  vision::PeakHookTiming timer(cfg);
  vision::WaveFrameClock clock;
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> processing(0.0, kMaxProcessing);
  LoopRun run;
  double last_decision = 0.0;
  for (long k = 0; k / kGameFps < until; ++k) {
    const double captured_at = k / kGameFps + kCaptureAfterDraw;
    const long n = k > 0 && k % kStallEvery == 0 ? k - 1 : k;  // the game frame on screen
    const core::Json info = vision::read_bite_wave(game.picture(n), kAnchor.x, kAnchor.y, cfg);
    vision::Detection d;
    if (!info.empty()) d = vision::Detection("hook", 0.9, kAnchor.x, kAnchor.y, info);
    const double now = std::max(captured_at + processing(rng), last_decision);
    last_decision = now;

    const auto seen = clock.observe(vision::wave_stamp_of(d.info), captured_at, d.phase);
    const double motion_age = (now - captured_at) + seen.age;
    std::string_view action = vision::kHookRelease;
    if (!(seen.duplicate && motion_age <= max_age)) {
      timer.on_phase(d.phase, now);
      if (motion_age > max_age) timer.clear_track();
      if (d.phase == "hook" && !d.info.empty()) action = timer.step(d, now, motion_age);
    }
    if (action == vision::kHookClick) run.clicks.push_back({now, timer.details()});
    const core::Json why = timer.explain(d, now, motion_age, action);
    run.reasons.push_back(why["reason"]);
    ++run.frames;
    run.duplicates += seen.duplicate;
  }
  return run;
}

TEST(PeakHookClosedLoop, OneClickPerLargeWaveInsideThePeakWindow) {
  const struct {
    double speed;
    std::uint32_t seed;
  } cases[] = {{150.0, 11}, {275.0, 12}, {400.0, 13}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speed);
    const Game game(c.speed, 3);
    const LoopRun run = play(game, game.crossing_time(2) + 0.6, c.seed);
    EXPECT_GT(run.duplicates, 0);

    // A known reason on every frame; "click_selected" exactly on the clicks; after each click the
    // same wave is held back as clicked or by the cooldown.
    ASSERT_EQ(run.reasons.size(), static_cast<std::size_t>(run.frames));
    std::map<std::string, int> reasons;
    for (const std::string& reason : run.reasons) {
      EXPECT_TRUE(kReasons.count(reason)) << reason;
      ++reasons[reason];
    }
    EXPECT_EQ(reasons["click_selected"], static_cast<int>(run.clicks.size()));
    EXPECT_GT(reasons["wave_already_clicked"] + reasons["hook_cooldown"], 0);

    // Exactly one click per wave, none inside the cooldown of the one before.
    std::vector<int> per_wave(game.large_lefts.size(), 0);
    for (std::size_t k = 0; k < run.clicks.size(); ++k) {
      const Click& click = run.clicks[k];
      const std::size_t j = game.nearest_wave(click.now);
      ++per_wave[j];
      if (k > 0) {
        EXPECT_GE(click.now - run.clicks[k - 1].now, 1.1);
      }

      // The projected target lies in the peak window, and so (within the travel of one game
      // frame and the uncompensated age) does the wave's real target at the click.
      const double projected = click.details["projected_distance"];
      EXPECT_GE(projected, -10.0);
      EXPECT_LE(projected, 8.0);
      // The picture may be up to one game frame and the capture delay older than its capture.
      const double travel = c.speed * (1.0 / kGameFps + kCaptureAfterDraw) + 1.0;
      const double real = game.true_target(j, click.now);
      EXPECT_GE(real, -10.0 - travel);
      EXPECT_LE(real, 8.0 + travel);
      EXPECT_EQ(click.details["method"], "tracked_large_wave_before_end");
      ASSERT_TRUE(click.details["velocity"].is_number());
      EXPECT_NEAR(click.details["velocity"].get<double>(), -c.speed, 0.1 * c.speed);
    }
    EXPECT_EQ(per_wave, std::vector<int>(game.large_lefts.size(), 1));
  }
}

}  // namespace
