#include "press_latency.h"

#include <cmath>
#include <cstddef>

#include "core/json.h"

namespace e2e {
namespace {

std::optional<double> number(const core::Json& record, const char* key) {
  const core::Json* value = core::json_find(record, key);
  if (!value || !value->is_number()) return std::nullopt;
  return value->get<double>();
}

bool named(const core::Json& event, const char* name) { return event.value("event", "") == name; }

}  // namespace

std::optional<ShownFrame> frame_grabbed(const core::Json& frames, double captured) {
  std::optional<ShownFrame> grabbed;
  if (!frames.is_array()) return grabbed;
  for (const core::Json& frame : frames) {
    if (!frame.is_array() || frame.size() != 2 || !frame[0].is_number() || !frame[1].is_number()) continue;
    if (frame[1].get<double>() <= captured) grabbed = ShownFrame{frame[0].get<double>(), frame[1].get<double>()};
  }
  return grabbed;
}

std::vector<PressLatency> press_latencies(const std::vector<core::Json>& game_events,
                                          const std::vector<core::Json>& diagnostics, double pair_within) {
  std::vector<PressLatency> out;
  for (const core::Json& record : diagnostics) {
    if (!named(record, "hook_input") || record.value("sent", false) != true) continue;
    const std::optional<double> captured = number(record, "capture_monotonic");
    const std::optional<double> grabbed = number(record, "grabbed_monotonic");
    const std::optional<double> decided = number(record, "decision_monotonic");
    const std::optional<double> sent = number(record, "sent_monotonic");
    if (!captured || !grabbed || !decided || !sent) continue;

    std::optional<std::size_t> press;
    for (std::size_t i = 0; i < game_events.size(); ++i) {
      if (!named(game_events[i], "press_frames")) continue;
      const double gap = std::fabs(game_events[i].value("time", 0.0) - *sent);
      if (gap <= pair_within && (!press || gap < std::fabs(game_events[*press].value("time", 0.0) - *sent))) press = i;
    }
    if (!press) continue;
    const core::Json* hook = nullptr;
    for (std::size_t i = *press + 1; i < game_events.size() && !named(game_events[i], "press_frames") && !hook; ++i)
      if (named(game_events[i], "hook")) hook = &game_events[i];
    const std::optional<double> acted = hook ? number(*hook, "time") : std::nullopt;
    const std::optional<ShownFrame> frame =
        frame_grabbed(core::json_member_or_null(game_events[*press], "frames"), *captured);
    if (!acted || !frame) continue;

    const double seen = game_events[*press].value("time", 0.0);
    PressLatency p;
    p.grab_age = *grabbed - frame->drawn;
    p.processing = *sent - *grabbed;
    p.delivery = seen - *sent;
    p.game_wait = *acted - seen;
    p.total = *acted - frame->drawn;
    p.decision_to_send = *sent - *decided;
    p.on_screen = *captured - frame->sent;
    const core::Json* details = core::json_find(record, "details");
    const std::optional<double> apex = details ? number(*details, "apex_distance") : std::nullopt;
    const std::optional<double> moved = details ? number(*details, "capture_compensation_px") : std::nullopt;
    const std::optional<double> landed = number(*hook, "apex_offset");
    if (apex && moved && landed) p.projection_miss = *landed - (*apex + *moved);
    out.push_back(p);
  }
  return out;
}

}  // namespace e2e
