#pragma once
// What the engine run asks of the side-task host, which runs the chores (bag transfer, trap, food
// and water, offers, rod parts) inside the engine loop. All of it but observe_event is called on the
// engine thread.
// The worker's composition root builds the host of each run through a SideTasksFactory.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/json_fwd.h"
#include "platform/desktop.h"

namespace core {
class RunChannel;
}
namespace platform {
class ScreenGrabber;
}

namespace engine {

class WindowsInput;

class SideTasks {
 public:
  virtual ~SideTasks() = default;

  // The chores' turn in one engine step (`now` is the step's start, `phase` the phase
  // controller's); true when a chore owned the step, which the run then leaves to it.
  virtual bool tick(platform::ScreenGrabber& screen, const platform::Box& box, WindowsInput& mouse, double now,
                    std::string_view phase) = 0;
  // Counts one catch and reads its title from a fresh grab: {"catch_id", and when read "species",
  // "kg", "name_score"}. Never raises.
  virtual core::Json read_result(platform::ScreenGrabber& screen, const platform::Box& box) = 0;
  // The result dialog shows a full inventory: start the bag transfer, or report a full bag.
  virtual void inventory_full() = 0;
  // Whether the bag transfer is switched on for this run.
  virtual bool bag_enabled() const = 0;

  // Sees every event of the worker before its line is written, on the emitting thread (so from
  // several threads and outside the engine thread), with the event name and its named values,
  // which it leaves unchanged. An exception reaches the emitter and the event line is not written.
  virtual void observe_event(const std::string& event, const core::Json& values) = 0;
};

// Builds the host of one run from the run configuration's "rod_profile" map (`settings`), the
// worker's channel and the run configuration.
using SideTasksFactory = std::function<std::unique_ptr<SideTasks>(const core::Json& settings, core::RunChannel& channel,
                                                                  const core::Json& config)>;

}  // namespace engine
