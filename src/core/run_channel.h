#pragma once
// What a worker run needs of its channel to the GUI: events out, the stop and gate flags, the stop
// reason, and whether the GUI wants fishing alerts. The engine, the side-task host and the chores
// talk to the GUI only through this; the worker's bridge implements it, tests use a recording double.
#include <optional>
#include <string>

#include "core/input_gate.h"
#include "core/json_fwd.h"

namespace core {

class Event;

class RunChannel : public InputGate {
 public:
  // Sends {"event": event, <values in their order>}; `values` is an object, or null for none.
  // A failed send is not raised: it records the stop reason "gui_output_closed" and stops the run.
  virtual void emit(const std::string& event, const Json& values) = 0;
  // Stops the run: records `reason` (the last call wins), clears the gate, sets stop.
  virtual void expire(const std::string& reason) = 0;

  // Set once when the run must end; never cleared.
  virtual Event& stop() noexcept = 0;
  // Set while the engine may act on the game; cleared by every stop.
  virtual Event& gate() noexcept = 0;
  // Why the run stops; std::nullopt while nothing has been recorded.
  virtual std::optional<std::string> stop_reason() const = 0;
  // Whether the GUI wants fishing alerts; read by the side tasks on every tick.
  virtual bool observe_alerts() const noexcept = 0;
};

}  // namespace core
