#include "tasks/make_local_extensions.h"

#include "core/clock.h"
#include "core/json.h"
#include "core/log.h"
#include "tasks/bag_transfer.h"
#include "tasks/fishing_alerts.h"
#include "tasks/local_extensions.h"
#include "tasks/needs_care.h"
#include "tasks/offer_guard.h"
#include "tasks/rod_automation.h"
#include "tasks/trap_game.h"
#include "vision/assets.h"
#include "vision/catch_vision.h"
#include "vision/scene_watcher.h"

namespace tasks {
namespace {

core::Json chore_settings(const core::Json& config, const char* key) {
  if (!config.is_object() || !config.contains(key) || !config[key].is_object()) return core::Json::object();
  return config[key];
}

// The real chores behind the host's interfaces: each one forwards the calls the host makes.
template <typename Chore>
class StepAdapter final : public StepChore {
 public:
  template <typename... Args>
  explicit StepAdapter(Args&&... args) : chore_(std::forward<Args>(args)...) {}
  bool tick(platform::ScreenGrabber& screen, const platform::Box& box, engine::WindowsInput& mouse, double now,
            std::string_view phase) override {
    return chore_.tick(screen, box, mouse, now, phase);
  }

 private:
  Chore chore_;
};

class BagAdapter final : public BagChore {
 public:
  template <typename... Args>
  explicit BagAdapter(Args&&... args) : bag_(std::forward<Args>(args)...) {}
  bool tick(platform::ScreenGrabber& screen, const platform::Box& box, engine::WindowsInput& mouse, double now,
            std::string_view phase) override {
    return bag_.tick(screen, box, mouse, now, phase);
  }
  bool enabled() const override { return bag_.enabled(); }
  void request() override { bag_.request(); }

 private:
  bag_transfer::BagTransfer bag_;
};

class OfferAdapter final : public OfferChore {
 public:
  OfferAdapter(bool enabled, core::RunChannel* bridge, const std::filesystem::path& assets)
      : offers_(enabled, bridge, assets) {}
  bool tick(platform::ScreenGrabber& screen, const platform::Box& box, engine::WindowsInput& mouse,
            double now) override {
    return offers_.tick(screen, box, mouse, now);
  }

 private:
  OfferGuard offers_;
};

class RodAdapter final : public RodChore {
 public:
  RodAdapter(const core::Json& settings, core::RunChannel* bridge, core::Logger& log,
             const std::filesystem::path& assets)
      : rod_(settings, bridge, log, {}, assets) {}
  bool tick(platform::ScreenGrabber& screen, const platform::Box& box, engine::WindowsInput& mouse, double now,
            std::string_view phase) override {
    return rod_.tick(screen, box, mouse, now, phase);
  }
  void fail(std::string_view reason) override { rod_.fail(reason); }
  bool idle() const override { return rod_.state == RodState::idle; }
  void set_observe_alerts(bool observe) override { rod_.observe_alerts = observe; }
  core::RunChannel* bridge() const override { return rod_.bridge; }

 private:
  RodAutomation rod_;
};

class LossAdapter final : public LossWatch {
 public:
  LossAdapter(core::RunChannel& bridge, core::Clock& clock) : alerts_(bridge, clock) {}
  void tick(platform::ScreenGrabber& screen, const platform::Box& box, double now, std::string_view phase) override {
    alerts_.tick(screen, box, now, phase);
  }
  void observe(const std::string& event, const core::Json& data) override { alerts_.observe(event, data); }
  bool unavailable() const override { return alerts_.unavailable(); }
  bool mark_unavailable() override { return alerts_.mark_unavailable(); }

 private:
  FishingAlerts alerts_;
};

class SceneAdapter final : public SceneUpdates {
 public:
  SceneAdapter(bool enabled, vision::SceneWatcher::OnChange on_change, vision::SceneWatcher::Services services)
      : scene_(enabled, std::move(on_change), std::move(services)) {}
  void update(const platform::Box& box, double now, bool busy) override { scene_.update(box, now, busy); }

 private:
  vision::SceneWatcher scene_;
};

class CatchAdapter final : public CatchReader {
 public:
  core::Json read(const cv::Mat& frame) override { return catch_.read(frame); }

 private:
  vision::CatchVision catch_;
};

}  // namespace

std::unique_ptr<engine::SideTasks> make_local_extensions(const core::Json& settings, core::RunChannel& bridge,
                                                         const core::Json& config, const TaskServices& services) {
  Chores chores;
  chores.rod = std::make_unique<RodAdapter>(settings, &bridge, services.log, services.assets / "rod");
  chores.catch_reader = std::make_unique<CatchAdapter>();
  chores.alerts = std::make_unique<LossAdapter>(bridge, services.clock);
  chores.offers = std::make_unique<OfferAdapter>(core::json_is_true(config, "auto_decline"), &bridge, services.assets);
  chores.needs = std::make_unique<StepAdapter<NeedsCare>>(chore_settings(config, "needs"), &bridge, services.log);
  chores.bag = std::make_unique<BagAdapter>(chore_settings(config, "bag"), &bridge, services.clock, services.log);
  chores.trap =
      std::make_unique<StepAdapter<TrapGame>>(core::json_is_true(config, "trap_enabled"), &bridge, services.clock);
  const bool scene_on = core::json_is_true(config, "scene_guard");
  chores.scene = [scene_on, &services](std::function<void(double)> on_change, std::function<void()> on_failure) {
    vision::SceneWatcher::Services watcher{services.clock, services.log};
    watcher.on_failure = std::move(on_failure);
    return std::make_unique<SceneAdapter>(scene_on, std::move(on_change), std::move(watcher));
  };
  return std::make_unique<LocalExtensions>(std::move(chores), new_session(), services.log);
}

std::unique_ptr<engine::SideTasks> make_local_extensions(const core::Json& settings, core::RunChannel& bridge,
                                                         const core::Json& config) {
  return make_local_extensions(settings, bridge, config,
                               TaskServices{core::SteadyClock::instance(), core::Logger::root(), vision::assets_dir()});
}

}  // namespace tasks
