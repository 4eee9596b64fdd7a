#pragma once
// The worker's side-task host: once per engine run it owns the chores that run between fishing
// attempts (trap, bag, food and water, offers, rod parts), the fish-loss and scene-change watchers
// and the catch title reader, and decides in every engine step whether a chore takes the step.
//
// The host reaches each chore through its narrow interface (tasks/chore_interfaces.h) and holds
// the run's channel itself: its own events go through it, and once per step it reads the window's
// alert switch from it for the rod chore and the loss watch.
//
// Threads: tick, read_result and inventory_full run on the engine thread; scene_changed on the
// scene watcher's thread; observe_event on whichever thread emits.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/json.h"
#include "engine/run/side_tasks.h"
#include "tasks/chore_interfaces.h"
#include "vision/reference_grab.h"

namespace core {
class Logger;
class RunChannel;
}  // namespace core

namespace tasks {

// Builds the scene watcher with the host's change callback and its failure callback.
using SceneMaker = std::function<std::unique_ptr<SceneUpdates>(std::function<void(double score)> on_change,
                                                               std::function<void()> on_failure)>;

// The chores of one run, built in this order.
struct Chores {
  std::unique_ptr<RodChore> rod;
  std::unique_ptr<CatchReader> catch_reader;
  std::unique_ptr<LossWatch> alerts;
  std::unique_ptr<OfferChore> offers;
  std::unique_ptr<StepChore> needs;
  std::unique_ptr<BagChore> bag;
  std::unique_ptr<StepChore> trap;
  SceneMaker scene;
};

class LocalExtensions final : public engine::SideTasks {
 public:
  // `channel` may be null: the host then reports nothing and alerts stay off. `session` is the
  // run's 32 hexadecimal digits (see new_session). Every chore must be present.
  LocalExtensions(Chores chores, core::RunChannel* channel, std::string session, core::Logger& log);
  ~LocalExtensions() override;
  LocalExtensions(const LocalExtensions&) = delete;
  LocalExtensions& operator=(const LocalExtensions&) = delete;

  bool tick(platform::ScreenGrabber& screen, const platform::Box& box, engine::WindowsInput& mouse, double now,
            std::string_view phase) override;
  core::Json read_result(platform::ScreenGrabber& screen, const platform::Box& box) override;
  void inventory_full() override;
  bool bag_enabled() const override;
  void observe_event(const std::string& event, const core::Json& values) override;

  // The scene watcher's callback (its thread): holds every later step and reports the change.
  void scene_changed(double score);

  const std::string& session() const { return session_; }
  bool scene_paused() const { return scene_paused_.load(); }

 private:
  bool steps(platform::ScreenGrabber& screen, const platform::Box& box, engine::WindowsInput& mouse, double now,
             std::string_view phase, const char*& chore);
  void watch_losses(platform::ScreenGrabber& screen, const platform::Box& box, double now, std::string_view phase,
                    bool observe);
  void notification_error(const char* code);
  void scene_failed();

  core::Logger& log_;
  core::RunChannel* const channel_;
  std::unique_ptr<RodChore> rod_;
  std::unique_ptr<CatchReader> catch_;
  const std::string session_;
  long long counter_ = 0;
  std::unique_ptr<LossWatch> alerts_;
  std::unique_ptr<OfferChore> offers_;
  std::unique_ptr<StepChore> needs_;
  std::unique_ptr<BagChore> bag_;
  std::unique_ptr<StepChore> trap_;
  std::atomic<bool> scene_paused_{false};
  std::atomic<bool> scene_failure_reported_{false};
  vision::ReferenceGrab grab_;
  std::unique_ptr<SceneUpdates> scene_;  // last: stopped first, while the host is whole
};

// A random version-4 identifier as 32 lower-case hexadecimal digits.
std::string new_session();

}  // namespace tasks
