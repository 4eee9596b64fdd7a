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

}  // namespace

std::unique_ptr<engine::SideTasks> make_local_extensions(const core::Json& settings, core::RunChannel& channel,
                                                         const core::Json& config, const TaskServices& services) {
  Chores chores;
  chores.rod = std::make_unique<RodAutomation>(settings, &channel, services.log, vision::ScreenText::EngineMaker{},
                                               services.assets / "rod");
  chores.catch_reader = std::make_unique<vision::CatchVision>();
  chores.alerts = std::make_unique<FishingAlerts>(channel, services.clock);
  chores.offers = std::make_unique<OfferGuard>(core::json_is_true(config, "auto_decline"), &channel, services.assets);
  chores.needs = std::make_unique<NeedsCare>(chore_settings(config, "needs"), &channel, services.log);
  chores.bag = std::make_unique<bag_transfer::BagTransfer>(chore_settings(config, "bag"), &channel, services.clock,
                                                          services.log);
  chores.trap = std::make_unique<TrapGame>(core::json_is_true(config, "trap_enabled"), &channel, services.clock);
  const bool scene_on = core::json_is_true(config, "scene_guard");
  chores.scene = [scene_on, &services](std::function<void(double)> on_change, std::function<void()> on_failure) {
    vision::SceneWatcher::Services watcher{services.clock, services.log};
    watcher.on_failure = std::move(on_failure);
    return std::make_unique<vision::SceneWatcher>(scene_on, std::move(on_change), std::move(watcher));
  };
  return std::make_unique<LocalExtensions>(std::move(chores), &channel, new_session(), services.log);
}

std::unique_ptr<engine::SideTasks> make_local_extensions(const core::Json& settings, core::RunChannel& channel,
                                                         const core::Json& config) {
  return make_local_extensions(settings, channel, config,
                               TaskServices{core::SteadyClock::instance(), core::Logger::root(), vision::assets_dir()});
}

}  // namespace tasks
