#pragma once
// What the rules tests share: the frame period, the places a player clicks, and a recorder of the
// events the rules report.
#include <string>
#include <utility>
#include <vector>

#include <opencv2/core/types.hpp>

#include "core/json.h"
#include "rules/chore_events.h"

namespace simgame::test {

inline constexpr double kFrame = 1.0 / 60.0;
inline const cv::Point2d kAim{960.0, 535.0};
inline const cv::Point2d kKeep{878.0, 835.0};
inline const cv::Point2d kRelease{1128.0, 835.0};

struct EventRecord {
  std::vector<std::pair<std::string, core::Json>> events;

  GameEvents sink() {
    return [this](const std::string& name, const core::Json& fields) { events.emplace_back(name, fields); };
  }
  std::vector<core::Json> named(const std::string& name, std::size_t from = 0) const {
    std::vector<core::Json> out;
    for (std::size_t i = from; i < events.size(); ++i)
      if (events[i].first == name) out.push_back(events[i].second);
    return out;
  }
};

}  // namespace simgame::test
