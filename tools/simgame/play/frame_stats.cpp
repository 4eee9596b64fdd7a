#include "play/frame_stats.h"

#include <algorithm>

#include "core/json.h"
#include "core/pyjson.h"
#include "core/pynum.h"

namespace simgame {
namespace {

// Samples kept of each kind: about 18 minutes at 60 frames a second.
constexpr std::size_t kMaxSamples = 1 << 16;

core::Json figures(std::vector<double> samples) {
  core::Json j = core::Json::object();
  if (samples.empty()) return j;
  std::sort(samples.begin(), samples.end());
  double sum = 0.0;
  for (double v : samples) sum += v;
  j["mean"] = core::round_places(sum / static_cast<double>(samples.size()), 3);
  j["p50"] = core::round_places(core::percentile_linear(samples, 50.0), 3);
  j["p95"] = core::round_places(core::percentile_linear(samples, 95.0), 3);
  j["max"] = core::round_places(samples.back(), 3);
  return j;
}

}  // namespace

void FrameStats::add(std::vector<double>& samples, double ms) {
  if (samples.size() < kMaxSamples) samples.push_back(ms);
}

std::string FrameStats::summary(std::uint64_t dropped, bool shared_memory) const {
  core::Json j = core::Json::object();
  j["frames_painted"] = painted_;
  j["frames_shown"] = shown_;
  j["frames_dropped"] = dropped;
  j["late_ticks"] = late_ticks_;
  j["paint_ms"] = figures(paint_ms_);
  j["present_ms"] = figures(present_ms_);
  j["server_ms"] = figures(server_ms_);
  j["presenter"] = shared_memory ? "shm" : "put_image";
  return core::dumps(j);
}

}  // namespace simgame
