#pragma once
// Decides when the engine taps R to lock the fishing line at the target length: once per cast, in
// the hook phase after the cast, on the second of two agreeing fresh readings whose current length
// has reached the target. Keeps a short Russian status text for the user.
#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"
#include "reports/control_view.h"

namespace engine {

class LineLockController {
 public:
  // A reading that was compared with the target.
  struct Reading {
    double time = 0.0;
    double current = 0.0;
    double maximum = 0.0;
  };

  // `target` in metres (0: off), checked by parse_line_length (std::invalid_argument otherwise).
  explicit LineLockController(double target);
  explicit LineLockController(std::string_view target);

  void reset();

  // `observation`: a line-length reading ({"current", "maximum", "locked", ...}) or null;
  // `fresh`: its frame is young enough to act on; `phase`: the detection's phase. True when the
  // engine is to tap R now.
  bool step(const core::Json* observation, double now, bool fresh, std::string_view phase);

  // The engine could not deliver the tap: a later agreeing pair may ask again.
  void tap_undelivered() { sent_at_.reset(); }

  // The fields the cycle diagnostics read; the view points into this controller.
  reports::LineLockView view() const;

  double target() const { return target_; }
  const std::optional<Reading>& previous() const { return previous_; }
  std::optional<double> sent_at() const { return sent_at_; }
  const std::string& message() const { return message_; }

 private:
  double target_;
  std::optional<Reading> previous_;
  std::optional<double> sent_at_;
  std::string message_;
  mutable core::Json previous_view_;  // [time, current, maximum] for view()
};

}  // namespace engine
