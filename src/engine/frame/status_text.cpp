#include "engine/frame/status_text.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "core/json.h"
#include "core/pynum.h"

namespace engine {
namespace {

const char* phase_text_of(std::string_view phase) {
  if (phase == "hook") return "Жду вершину крупной волны: только ЛКМ";
  if (phase == "reel") return "Вытягиваю рыбу";
  if (phase == "cast") return "Жду белый прицел для заброса";
  if (phase == "cast_power") return "Жду зелёное кольцо для заброса";
  return "Ищу мини-игру — ЛКМ отпущена";
}

std::string signed_one_decimal(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%+.1f", value);
  return text;
}

std::string hook_message(const StatusInputs& in) {
  const core::Json* peaks = core::json_find(in.d.info, "peaks");
  std::vector<const core::Json*> targets;
  if (peaks != nullptr && peaks->is_array()) {
    for (const core::Json& peak : *peaks) {
      if (!core::json_is_true(peak, "large_wave")) continue;
      if (in.require_distinct_shade && !core::json_is_true(peak, "shade_ok")) continue;
      targets.push_back(&peak);
    }
  }
  std::string message = phase_text_of("hook");
  if (!targets.empty()) {
    const core::Json* nearest = targets.front();
    for (const core::Json* peak : targets) {
      if (std::fabs(core::json_num(*peak, "distance", 0.0)) < std::fabs(core::json_num(*nearest, "distance", 0.0))) {
        nearest = peak;
      }
    }
    const core::Json* apex = core::json_find(*nearest, "apex_distance");
    const double shown =
        apex != nullptr && apex->is_number() ? apex->get<double>() : core::json_num(*nearest, "distance", 0.0);
    message = "Вершина крупной волны: " + signed_one_decimal(shown) + "px; " +
              core::json_str(in.hook_diagnostic, "reason", "");
  } else if (in.require_distinct_shade && peaks != nullptr && peaks->is_array() && !peaks->empty()) {
    message = "Высокий пик есть; оттенок не подтверждён — пропускаю";
  }
  if (in.line_target != 0 && !in.line_message.empty()) {
    message += " | ";
    message += in.line_message;
  }
  return message;
}

}  // namespace

std::string status_message(const StatusInputs& in) {
  std::string message = phase_text_of(in.d.phase);
  if (in.d.phase == "hook" && !in.d.info.empty()) message = hook_message(in);
  if (in.d.phase == "reel" && in.d.info.empty()) message = "Рыбка не распознана — ЛКМ отпущена";
  if (in.frame_age > in.max_frame_age) {
    char ms[32];
    std::snprintf(ms, sizeof ms, "%.0f", core::round_half_even(in.frame_age * 1000));
    message = std::string("Кадр устарел (") + ms + " мс) — ЛКМ отпущена";
  }
  return message;
}

}  // namespace engine
