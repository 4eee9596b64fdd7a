// qf-probe aim | cast-ready | rings <png...>: the cast-phase readers on reference frames.
#include "core/clock.h"
#include "core/json.h"
#include "probe/probe.h"
#include "vision/cast/aim_marker.h"
#include "vision/cast/aim_rings.h"
#include "vision/cast/cast_ready_vision.h"

namespace probe {

int aim_command(const std::vector<std::string>& args) {
  return for_each_frame(args, "aim",
                        [](const cv::Mat& picture) { return vision::aim_marker(reference_frame(picture)); });
}

int cast_ready_command(const std::vector<std::string>& args) {
  const vision::CastReadyVision reader;
  return for_each_frame(args, "cast_ready", [&reader](const cv::Mat& picture) -> core::Json {
    const auto found = reader.find(reference_frame(picture));
    return found ? *found : core::Json(nullptr);
  });
}

int rings_command(const std::vector<std::string>& args) {
  // Each frame starts from the nominal centre with a search allowed.
  return for_each_frame(args, "rings", [](const cv::Mat& picture) -> core::Json {
    vision::RingCentreState state;
    const auto found = vision::aim_rings(reference_frame(picture), state, core::SteadyClock::instance());
    return found ? *found : core::Json(nullptr);
  });
}

}  // namespace probe
