#pragma once
// The narrow interfaces through which the side-task host calls its chores: each holds only the
// calls the host makes, so that the real chores implement them directly and the host's order of
// calls is tested with recording fakes. The scene watcher and the catch reader live in the vision
// library and implement its own two interfaces, named here for the host.
#include <string>
#include <string_view>

#include "core/json_fwd.h"
#include "platform/desktop.h"
#include "vision/catch_vision.h"
#include "vision/scene_watcher.h"

namespace platform {
class ScreenGrabber;
}

namespace engine {
class WindowsInput;
}

namespace tasks {

// A chore that may take an engine step (trap, bag, needs).
class StepChore {
 public:
  virtual ~StepChore() = default;
  virtual bool tick(platform::ScreenGrabber& screen, const platform::Box& box, engine::WindowsInput& mouse, double now,
                    std::string_view phase) = 0;
};

class BagChore : public StepChore {
 public:
  virtual bool enabled() const = 0;
  virtual void request() = 0;
};

class OfferChore {
 public:
  virtual ~OfferChore() = default;
  virtual bool tick(platform::ScreenGrabber& screen, const platform::Box& box, engine::WindowsInput& mouse,
                    double now) = 0;
};

class RodChore : public StepChore {
 public:
  virtual void fail(std::string_view reason) = 0;
  virtual bool idle() const = 0;
  // Whether the window asks for alerts, as the host read it from the channel for this step.
  virtual void set_observe_alerts(bool observe) = 0;
};

class LossWatch {
 public:
  virtual ~LossWatch() = default;
  virtual void tick(platform::ScreenGrabber& screen, const platform::Box& box, double now, std::string_view phase) = 0;
  virtual void observe(const std::string& event, const core::Json& data) = 0;
  virtual bool unavailable() const = 0;
  // Sets the mark; true when this call set it (false when the reader thread had already).
  virtual bool mark_unavailable() = 0;
};

using SceneUpdates = vision::SceneUpdates;
using CatchReader = vision::CatchReader;

}  // namespace tasks
