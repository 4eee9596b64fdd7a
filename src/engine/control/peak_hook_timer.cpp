// The peak hook timer behind the controller's hook timer interface.
#include "engine/control/hook_timer.h"
#include "vision/hook/peak_hook_timing.h"

namespace engine {
namespace {

class PeakHookTimer final : public HookTimer {
 public:
  explicit PeakHookTimer(const core::Json& cfg) : timing_(cfg) {}

  void on_phase(std::string_view phase, double now) override { timing_.on_phase(phase, now); }
  void clear_track() override { timing_.clear_track(); }
  std::string_view step(const vision::Detection& d, double now, double frame_age) override {
    return timing_.step(d, now, frame_age);
  }
  const core::Json& details() const override { return timing_.details(); }
  std::optional<double> click_at() const override { return timing_.click_at(); }

  core::Json explain(const vision::Detection& d, double now, double frame_age, std::string_view action) const override {
    return timing_.explain(d, now, frame_age, action);
  }
  void observe_timing(const core::Json& record) override { timing_.observe_timing(record); }
  void cast_sent(double now, std::string_view phase) override { timing_.cast_sent(now, phase); }

 private:
  vision::PeakHookTiming timing_;
};

}  // namespace

std::unique_ptr<HookTimer> make_peak_hook_timer(const core::Json& cfg) { return std::make_unique<PeakHookTimer>(cfg); }

}  // namespace engine
