// qf-probe find STEP <png...>: the engine vision's frame search over a sequence of frames taken
// STEP seconds apart (on a clock of its own that starts at 0), with the engine defaults: for each
// frame its time, the detection and the search description.
#include <stdexcept>
#include <string>
#include <vector>

#include "app/profile_store.h"
#include "core/clock.h"
#include "core/json.h"
#include "probe/probe.h"
#include "vision/cast/aim_rings.h"
#include "vision/engine/vision.h"

namespace probe {
namespace {

double parse_step(const std::string& text) {
  std::size_t used = 0;
  double value = 0.0;
  try {
    value = std::stod(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (used != text.size() || !(value >= 0.0 && value <= 3600.0))
    throw std::invalid_argument("not a time step in seconds (0 to 3600): " + text);
  return value;
}

core::Json detection_json(const vision::Detection& d) {
  return core::Json{{"phase", d.phase}, {"score", d.score}, {"x", d.x},
                    {"y", d.y},         {"info", d.info},   {"template_name", d.template_name}};
}

}  // namespace

int find_command(const std::vector<std::string>& args) {
  if (args.size() < 2) throw std::invalid_argument("usage: qf-probe find STEP <png...>");
  const double step = parse_step(args[0]);
  core::FakeClock clock(0.0);
  vision::RingCentreState rings;
  vision::VisionServices services;
  services.clock = &clock;
  services.rings = [&](const cv::Mat& image) { return vision::aim_rings(image, rings, clock); };
  vision::Vision engine_vision(app::ENGINE_CONFIG(), std::move(services));
  int frame = 0;
  return for_each_frame({args.begin() + 1, args.end()}, "find", [&](const cv::Mat& picture) {
    clock.set(step * frame++);
    const vision::Detection d = engine_vision.find(reference_frame(picture));
    return core::Json{
        {"time", clock.now()}, {"detection", detection_json(d)}, {"diagnostic", engine_vision.last_diagnostic}};
  });
}

}  // namespace probe
