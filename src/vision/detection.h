#pragma once
// The per-frame record of the fishing phase that the engine vision fills and the engine loop reads.
#include <string>
#include <utility>

#include "core/json.h"

namespace vision {

// Seconds, counted from a frame search's setup, within which that search may still make new reel
// previews (its first preview is always made).
inline constexpr double PREVIEW_BUDGET_SECONDS = 0.03;

// Made with phase, score, x and y in that order (info and template name optional after them), or
// default-made with fields set by name afterwards:
//   Detection hit("hook", 0.91, 812, 640);
//   Detection miss;  miss.score = 0.4;  miss.info = {{"reason", "no_match"}};
// Every record starts with its own empty `info` object; all fields stay writable.
struct Detection {
  Detection() = default;
  Detection(std::string phase_, double score_, int x_, int y_, core::Json info_ = core::Json::object(),
            std::string template_name_ = {})
      : phase(std::move(phase_)),
        score(score_),
        x(x_),
        y(y_),
        info(std::move(info_)),
        template_name(std::move(template_name_)) {}

  std::string phase = "unknown";  // "unknown", "cast", "cast_power", "hook" or "reel"
  double score = 0.0;
  int x = 0;  // reference-frame pixels: top-left corner of the matched template
  int y = 0;
  core::Json info = core::Json::object();
  std::string template_name;
};

}  // namespace vision
