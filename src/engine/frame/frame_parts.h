#pragma once
// The recognisers and controllers that the work of an active iteration drives, as the narrow
// interfaces it uses of them, and the makers that build them once per run. The production makers
// wrap the engine vision, the phase controller, the dialog detector and the line-length reader;
// tests put scripted ones in their place.
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include <opencv2/core/mat.hpp>

#include "core/json_fwd.h"
#include "engine/control/control_types.h"
#include "reports/control_view.h"
#include "vision/detection.h"
#include "vision/fish_choice_vision.h"

namespace core {
class WallClock;
}
namespace vision {
struct VisionServices;
}

namespace engine {

class HookTimer;

// The engine vision of one run.
class FrameVision {
 public:
  virtual ~FrameVision() = default;
  virtual void reset() = 0;
  // The detection of one reference frame (the vision reads its own clock).
  virtual vision::Detection find(const cv::Mat& frame) = 0;
  // The anchor to capture around at `now`, when it is recent enough.
  virtual std::optional<vision::Detection> capture_anchor(double now) const = 0;
  // No tracking capture before this moment.
  virtual double cast_acquire_until() const = 0;
  virtual void note_hook_sent(double now) = 0;
  virtual void note_cast_sent(double now, std::string_view phase) = 0;
  // The tracked element, or null.
  virtual const vision::Detection* anchor() const = 0;
  virtual const core::Json& last_diagnostic() const = 0;
  virtual const core::Json& reel_diagnostic() const = 0;
};

// The phase controller of one run.
class PhaseControl {
 public:
  virtual ~PhaseControl() = default;
  virtual void reset() = 0;
  virtual Action step(const vision::Detection& d, double now, double frame_age) = 0;
  virtual Phase phase() const = 0;
  virtual std::optional<double> hook_at() const = 0;
  virtual const core::Json& last_hook_details() const = 0;
  virtual HookTimer& hook_experiment() = 0;
  // The cast click asked for on a frame of `detection_phase` did not go out: ask again later.
  virtual void cast_click_undelivered(std::string_view detection_phase) = 0;
  virtual reports::ControlView view() const = 0;
};

// The keep-or-release dialog detector.
class ChoiceDetector {
 public:
  virtual ~ChoiceDetector() = default;
  virtual std::optional<vision::FishChoice> find(const cv::Mat& region) = 0;
};

// The line-length reader of the hook phase.
class LineReader {
 public:
  virtual ~LineReader() = default;
  virtual std::optional<core::Json> read(const cv::Mat& frame, const vision::Detection& d) = 0;
  // The last read's description, or null before the first read.
  virtual const core::Json* last_diagnostic() const = 0;
};

// Makers of the run's objects; an empty member takes the production object.
struct FrameParts {
  std::function<std::unique_ptr<FrameVision>(const core::Json& cfg)> vision;
  std::function<std::unique_ptr<PhaseControl>(const core::Json& cfg)> controller;
  std::function<std::unique_ptr<ChoiceDetector>()> choice_vision;
  std::function<std::unique_ptr<LineReader>()> line_vision;
  // The time of day of the console lines; null: the system's.
  const core::WallClock* wall = nullptr;
};

// The production engine vision, with the given services (its clock, for one).
std::unique_ptr<FrameVision> make_engine_vision(const core::Json& cfg, vision::VisionServices services);

// Every empty maker of `parts` filled with the production one.
FrameParts with_production_parts(FrameParts parts);

}  // namespace engine
