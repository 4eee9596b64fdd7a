#pragma once
// The status text of one recognised frame: what the engine is waiting for in the frame's phase,
// the nearest large wave in the hook phase, the line-lock message, the unrecognised reel and the
// stale frame.
#include <string>
#include <string_view>

#include "core/json_fwd.h"
#include "vision/detection.h"

namespace engine {

inline constexpr const char* kStatusPrefix = "ВКЛ: ";
inline constexpr const char* kStatusSuffix = "\nZ: выключить    F8: выход";

struct StatusInputs {
  const vision::Detection& d;
  const core::Json& hook_diagnostic;  // its "reason" follows the nearest wave
  bool require_distinct_shade = false;
  double line_target = 0.0;
  std::string_view line_message;
  double frame_age = 0.0;
  double max_frame_age = 0.1;
};

// The message without the "ВКЛ: " prefix and the key line.
std::string status_message(const StatusInputs& in);

// The status text and the "phase" event go out at most once per 0.2 s of iteration starts: in
// the first iteration that starts strictly more than 0.2 s after the last notice's (the first
// notice at once, the last notice time starting at 0.0).
class NoticeThrottle {
 public:
  static constexpr double kPeriodSeconds = 0.2;
  // True, and `started` becomes the last notice time, when a notice is due.
  bool due(double started) {
    if (!(started - last_notice_ > kPeriodSeconds)) return false;
    last_notice_ = started;
    return true;
  }

 private:
  double last_notice_ = 0.0;
};

}  // namespace engine
