// Per-frame cost of the report and diagnostics calls on the engine thread while both writer threads
// work on sealed files, and the time the run's closing takes with 24 snapshots still queued.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "core/crypto.h"
#include "core/json.h"
#include "core/log.h"
#include "reports/writer_factories.h"
#include "vision/detection.h"

namespace {

namespace fs = std::filesystem;
using core::Json;
using Clock = std::chrono::steady_clock;

class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "qf-bench-reports-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

const Json& engine_config() {
  static const Json cfg{{"max_frame_age_seconds", 0.1},
                        {"auto_cast", true},
                        {"target_fps", 60},
                        {"line_lock_meters", 3.0},
                        {"item", "Карась"}};
  return cfg;
}

reports::RunWriters open_sealed(const fs::path& root, core::Logger& log) {
  reports::WriterEnv env;
  env.log = &log;
  reports::WriterFactories factories =
      reports::sealed_writer_factories(core::crypto::x25519_generate().public_key, env);
  return reports::open_run_writers(factories, engine_config(), "0.18.4", root, log, root / "reports");
}

vision::Detection detection_at(int frame) {
  switch ((frame / 40) % 4) {
    case 0:
      return vision::Detection("cast", 0.8, 940, 520, Json{{"aim_color", "white"}, {"cast_ready", frame % 2 == 0}});
    case 1:
      return vision::Detection(
          "hook", 0.9, 860, 610,
          Json{{"peaks", Json::array({frame % 7, 12})}, {"needle_center", Json::array({900, 500})}});
    case 2:
      return vision::Detection("reel", 0.85, 700, 900,
                               Json{{"fish", 400 + frame % 50}, {"bar", 410.5}, {"error", -3.5}, {"bar_score", 0.8}});
    default:
      return vision::Detection("unknown", 0.1, 0, 0, Json{{"candidate", "reel"}, {"reason", "low_score"}});
  }
}

void report_percentiles(benchmark::State& state, std::vector<double> micros) {
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  auto at = [&](double q) {
    return micros[std::min(micros.size() - 1, static_cast<std::size_t>(q * (micros.size() - 1)))];
  };
  state.counters["median_us"] = at(0.5);
  state.counters["p95_us"] = at(0.95);
  state.counters["p99_us"] = at(0.99);
  state.counters["max_us"] = micros.back();
}

// One engine frame: report.observe + diagnostics.observe + line_read. Arguments: the engine time
// between frames in ms (17: the real pace; 250: nearly every record and a snapshot pass the rate
// limits, so both writers are kept busy), and whether the frame is given (1) or absent (0: the game
// window is not in front, so no snapshot is cut).
void BM_frame_calls(benchmark::State& state) {
  const double frame_step = state.range(0) / 1000.0;
  const bool with_frame = state.range(1) != 0;
  Scratch scratch;
  core::Logger log("bench");
  reports::RunWriters run = open_sealed(scratch.path(), log);
  cv::Mat frame(1080, 1920, CV_8UC3);
  cv::randu(frame, 0, 255);
  Json steering{{"method", "pulse_density_pd"}, {"braking_model_updates", 12}};
  Json reel_detail{{"search", "tracking"}, {"candidates", 3}};
  Json vision_detail{{"search_scope", "window"}, {"reason", "accepted"}};
  reports::ControlView ctrl;
  ctrl.cfg = &engine_config();
  ctrl.reel_control_details = &steering;
  reports::LineLockView line{3.0, "waiting", nullptr, std::nullopt};
  std::vector<double> micros;
  micros.reserve(1 << 16);
  int i = 0;
  double now = 1000.0;
  for (auto _ : state) {
    vision::Detection d = detection_at(i);
    Json hook{{"mode", "peak"},
              {"action", "hold"},
              {"track_id", i / 13},
              {"reason", i % 5 ? "waiting_for_peak_window" : "size_filter_rejected"}};
    Json observation{{"current", (i % 50) / 10.0}, {"maximum", 10.0}, {"locked", false}};
    Clock::time_point start = Clock::now();
    run.report->observe(d.phase, d.phase == "reel", now, true);
    run.diagnostics->observe(d, now, 0.008, 0.02, "hold", hook, ctrl, d.phase == "reel", i % 4 == 0,
                             with_frame ? &frame : nullptr, &d, &reel_detail, &vision_detail);
    run.diagnostics->line_read(observation, line, now, true, false, &reel_detail);
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    now += frame_step;
    ++i;
  }
  report_percentiles(state, std::move(micros));
  state.counters["dropped_snapshots"] = static_cast<double>(run.diagnostics->dropped_images());
  reports::close_run_writers(run, now);
}
BENCHMARK(BM_frame_calls)
    ->Args({17, 1})
    ->Args({17, 0})
    ->Args({250, 1})
    ->Iterations(20000)
    ->Unit(benchmark::kMicrosecond);

// The run's closing (both end markers, one shared wait) with 24 snapshot crops still queued.
void BM_close_with_24_snapshots(benchmark::State& state) {
  cv::Mat frame(1080, 1920, CV_8UC3);
  cv::randu(frame, 0, 255);
  std::vector<double> millis;
  for (auto _ : state) {
    Scratch scratch;
    core::Logger log("bench");
    reports::RunWriters run = open_sealed(scratch.path(), log);
    for (int k = 0; k < reports::SNAPSHOT_SLOTS; ++k) {
      vision::Detection spot("reel", 0.9, 300 + 40 * k, 500);
      run.diagnostics->snapshot("reel", &frame, &spot, 10.0 + k, true);
    }
    Clock::time_point start = Clock::now();
    reports::close_run_writers(run, 100.0);
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    millis.push_back(seconds * 1000.0);
  }
  std::sort(millis.begin(), millis.end());
  state.counters["median_ms"] = millis[millis.size() / 2];
  state.counters["max_ms"] = millis.back();
}
BENCHMARK(BM_close_with_24_snapshots)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
