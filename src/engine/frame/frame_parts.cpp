#include "engine/frame/frame_parts.h"

#include <utility>

#include "core/clock.h"
#include "core/json.h"
#include "engine/control/phase_controller.h"
#include "vision/engine/vision.h"
#include "vision/line/line_length_vision.h"

namespace engine {
namespace {

class EngineVision final : public FrameVision {
 public:
  EngineVision(const core::Json& cfg, vision::VisionServices services) : vision_(cfg, std::move(services)) {}
  void reset() override { vision_.reset(); }
  vision::Detection find(const cv::Mat& frame) override { return vision_.find(frame); }
  std::optional<vision::Detection> capture_anchor(double now) const override { return vision_.capture_anchor(now); }
  double cast_acquire_until() const override { return vision_.cast_acquire_until; }
  void note_hook_sent(double now) override { vision_.note_hook_sent(now); }
  void note_cast_sent(double now, std::string_view phase) override { vision_.note_cast_sent(now, phase); }
  const vision::Detection* anchor() const override { return vision_.anchor ? &*vision_.anchor : nullptr; }
  const core::Json& last_diagnostic() const override { return vision_.last_diagnostic; }
  const core::Json& reel_diagnostic() const override { return vision_.reel_tracker.last_diagnostic; }

 private:
  vision::Vision vision_;
};

class EngineController final : public PhaseControl {
 public:
  explicit EngineController(const core::Json& cfg) : ctrl_(cfg) {}
  void reset() override { ctrl_.reset(); }
  Action step(const vision::Detection& d, double now, double frame_age) override {
    return ctrl_.step(d, now, frame_age);
  }
  Phase phase() const override { return ctrl_.phase(); }
  std::optional<double> hook_at() const override { return ctrl_.hook_at(); }
  const core::Json& last_hook_details() const override { return ctrl_.last_hook_details(); }
  HookTimer& hook_experiment() override { return ctrl_.hook_experiment(); }
  void cast_click_undelivered(std::string_view detection_phase) override {
    ctrl_.cast_click_undelivered(detection_phase);
  }
  reports::ControlView view() const override { return ctrl_.view(); }

 private:
  Controller ctrl_;
};

class DialogDetector final : public ChoiceDetector {
 public:
  std::optional<vision::FishChoice> find(const cv::Mat& region) override { return detector_.find(region); }

 private:
  vision::FishChoiceVision detector_;
};

class LineLengthReader final : public LineReader {
 public:
  std::optional<core::Json> read(const cv::Mat& frame, const vision::Detection& d) override {
    return reader_.read(frame, d);
  }
  const core::Json* last_diagnostic() const override {
    return reader_.last_diagnostic() ? &*reader_.last_diagnostic() : nullptr;
  }

 private:
  vision::LineLengthVision reader_;
};

}  // namespace

std::unique_ptr<FrameVision> make_engine_vision(const core::Json& cfg, vision::VisionServices services) {
  return std::make_unique<EngineVision>(cfg, std::move(services));
}

FrameParts with_production_parts(FrameParts parts) {
  if (!parts.vision) parts.vision = [](const core::Json& cfg) { return make_engine_vision(cfg, {}); };
  if (!parts.controller) {
    parts.controller = [](const core::Json& cfg) { return std::make_unique<EngineController>(cfg); };
  }
  if (!parts.choice_vision) parts.choice_vision = [] { return std::make_unique<DialogDetector>(); };
  if (!parts.line_vision) parts.line_vision = [] { return std::make_unique<LineLengthReader>(); };
  if (parts.wall == nullptr) parts.wall = &core::SystemWallClock::instance();
  return parts;
}

}  // namespace engine
