#include "run_checks.h"

#include <map>

#include "fishing_world.h"

namespace e2e {

std::vector<core::Json> events_named(const FishingWorld& world, const std::string& name) {
  std::vector<core::Json> out;
  for (const core::Json& e : world.worker_events())
    if (e.value("event", "") == name) out.push_back(e);
  return out;
}

std::vector<TimedEvent> timed_events_named(const FishingWorld& world, const std::string& name) {
  std::vector<TimedEvent> out;
  const std::vector<core::Json>& events = world.worker_events();
  for (std::size_t i = 0; i < events.size(); ++i)
    if (events[i].value("event", "") == name) out.push_back({world.worker_event_times()[i], events[i]});
  return out;
}

std::vector<std::string> left_held(const GameLog& game) {
  std::map<std::string, bool> down;
  for (const core::Json& e : game.events()) {
    const std::string name = e.value("event", "");
    if (name == "button_press" || name == "button_release")
      down["button " + std::to_string(e.value("button", 0))] = name == "button_press";
    if (name == "key_press" || name == "key_release")
      down["key " + e.value("keysym", std::string())] = name == "key_press";
  }
  std::vector<std::string> held;
  for (const auto& [input, is_down] : down)
    if (is_down) held.push_back(input);
  return held;
}

}  // namespace e2e
