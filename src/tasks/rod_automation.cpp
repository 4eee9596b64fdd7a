#include "tasks/rod_automation.h"

#include <algorithm>

#include "core/json.h"
#include "core/log.h"
#include "core/pyjson.h"
#include "core/pynum.h"
#include "core/run_channel.h"
#include "core/text.h"
#include "engine/input/windows_input.h"
#include "platform/input_injector.h"
#include "platform/text_recognizer.h"
#include "tasks/busy_phases.h"
#include "tasks/equipment_reasons.h"

namespace tasks {
namespace {

constexpr double kIdlePace = 0.55;
constexpr double kActivePace = 0.2;
constexpr double kWarningScore = 0.62;  // probe "broken" above this: look closer
constexpr double kMenuScore = 0.57;     // a menu anchor above this: the menu is open
constexpr double kReadyScore = 0.67;    // the ready look above this (and missing below kMenuScore)
constexpr int kWarningPolls = 2;
constexpr double kAlertSpacing = 30.0;
constexpr double kOpenLimit = 3.0;
constexpr double kLostLimit = 4.0;
constexpr double kCloseLimit = 3.0;
constexpr double kUnreadableLimit = 4.0;
constexpr double kVerifyWait = 1.4;
constexpr double kSlotSearch = 2.0;
constexpr int kSlotOpenings = 2;
constexpr int kScrollLimit = 3;
constexpr double kAfterG = 0.6;
constexpr double kAfterEsc = 0.5;
constexpr double kAfterSlot = 0.35;
constexpr double kSlotRetry = 0.15;
constexpr double kAfterScroll = 0.35;
constexpr double kAfterFallback = 0.2;
constexpr double kAfterHover = 0.35;
constexpr double kReread = 0.3;
constexpr double kAfterSelect = 0.5;
constexpr double kSuppressAfterRepair = 4.0;
constexpr double kMessageScale = 2.0;
constexpr double kItemScale = 1.5;
constexpr int kFallbackHalfSide = 43;
constexpr int kFallbackSide = 86;
const vision::RefRegion kMessageRegion{660, 975, 1300, 1052};

double round3(double value) { return core::round_places(value, 3); }

core::Json part_json(const std::optional<Part>& part) {
  if (!part) return nullptr;
  return std::string(part_name(*part));
}

core::Json parts_json(const std::vector<Part>& parts) {
  core::Json list = core::Json::array();
  for (Part p : parts) list.push_back(std::string(part_name(p)));
  return list;
}

// One bound of a Python slice over a length-`size` axis.
int slice_bound(int bound, int size) {
  if (bound < 0) bound += size;
  return std::clamp(bound, 0, size);
}

// frame[y1:y2, x1:x2] as Python slices it: negative bounds count from the end, bounds clamp to the
// frame, and an inverted range gives an empty image. A view, not a copy.
cv::Mat slice(const cv::Mat& frame, int x1, int y1, int x2, int y2) {
  const int left = slice_bound(x1, frame.cols), right = slice_bound(x2, frame.cols);
  const int top = slice_bound(y1, frame.rows), bottom = slice_bound(y2, frame.rows);
  if (right <= left || bottom <= top) return cv::Mat();
  return frame(cv::Rect(left, top, right - left, bottom - top));
}

std::vector<std::string> line_texts(const std::vector<platform::TextLine>& lines) {
  std::vector<std::string> texts;
  texts.reserve(lines.size());
  for (const auto& line : lines) texts.push_back(line.text);
  return texts;
}

std::string joined(const std::vector<std::string>& names, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) out += separator;
    out += names[i];
  }
  return out;
}

bool names_part(Part part, std::string_view line) {
  const std::string folded = core::normalize(line);
  const auto& stems = ALIASES[static_cast<std::size_t>(part)];
  return std::any_of(stems.begin(), stems.end(),
                     [&](std::string_view stem) { return folded.find(core::normalize(stem)) != std::string::npos; });
}

engine::ReferencePoint reference(cv::Point2d point) { return {point.x, point.y}; }

}  // namespace

bool warning_possible(double broken) { return broken > kWarningScore; }
bool menu_shown(double ready, double missing) { return std::max(ready, missing) > kMenuScore; }
bool rod_ready(double ready, double missing) { return ready > kReadyScore && missing < kMenuScore; }

std::string_view rod_state_name(RodState state) {
  switch (state) {
    case RodState::idle:
      return "idle";
    case RodState::opening:
      return "opening";
    case RodState::inspect:
      return "inspect";
    case RodState::verify:
      return "verify";
    case RodState::list:
      return "list";
    case RodState::hover:
      return "hover";
    case RodState::read_item:
      return "read_item";
    case RodState::closing:
      return "closing";
    case RodState::blocked:
      return "blocked";
  }
  return "idle";
}

// The item tooltip is a small label somewhere in a wide region of the menu: the engine looks for
// the text's lines itself instead of taking the region as one block.
std::unique_ptr<platform::TextRecognizer> rod_text_engine() {
  platform::TextRecognizerOptions options;
  options.layout = platform::TextLayout::find_blocks;
  return platform::make_text_recognizer(options);
}

std::vector<std::string> collect_names(Part part, const std::vector<std::string>& lines, std::string_view wanted_bait) {
  std::vector<std::string> names;
  if (part == Part::bait) {
    std::vector<std::string_view> baits = catalog_items(Part::bait);
    baits.push_back(wanted_bait);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string title = lines[i] + " " + (i + 1 < lines.size() ? lines[i + 1] : std::string());
      for (const std::string* candidate : {&lines[i], &title}) {
        const bool known = std::any_of(baits.begin(), baits.end(),
                                       [&](std::string_view bait) { return item_matches(bait, *candidate); });
        if (known) names.push_back(*candidate);
      }
    }
    return names;
  }
  const std::size_t span = part == Part::reel ? 3 : 2;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!names_part(part, lines[i])) continue;
    const std::size_t end = std::min(lines.size(), i + span);
    names.push_back(joined(std::vector<std::string>(lines.begin() + i, lines.begin() + end), " "));
  }
  return names;
}

RodAutomation::RodAutomation(const core::Json& settings, core::RunChannel* channel, core::Logger& log,
                             vision::ScreenText::EngineMaker engine, const std::filesystem::path& assets)
    : settings(profile(settings)),
      channel(channel),
      vision(assets),
      ocr(engine ? std::move(engine) : vision::ScreenText::EngineMaker(rod_text_engine)),
      log_(log) {}

void RodAutomation::set_state(RodState value, double now) {
  state = value;
  since = now;
}

void RodAutomation::emit(const std::string& event, const core::Json& values) {
  const std::string state_text(rod_state_name(state));
  core::Json record{{"state", state_text}, {"event", event}};
  for (const auto& [key, value] : values.items()) record[key] = value;
  log_.info("ROD_LOCAL %s", {core::dumps(record, core::DumpOptions::raw_utf8())});
  if (!channel) return;
  core::Json wire{{"state", state_text}, {"event_name", event}};
  for (const auto& [key, value] : values.items()) wire[key] = value;
  channel->emit("equipment", wire);
}

void RodAutomation::fail(std::string_view reason) {
  state = RodState::blocked;
  const core::Json values{{"reason", std::string(reason)}, {"part", part_json(part)}};
  emit("blocked", values);
  if (!channel) return;
  channel->emit("equipment_error", values);
  channel->expire(kEquipmentStopReason);
}

bool RodAutomation::hover(engine::WindowsInput& mouse, cv::Point2d point, const platform::Box& box) {
  if (mouse.input_blocked() || mouse.done.is_set() || mouse.u.desktop.foreground_window() != mouse.hwnd.load())
    return false;
  const auto [x, y] = engine::map_reference_point(reference(point), box);
  mouse.renew_heartbeat();
  return mouse.u.injector.set_cursor_pos(x, y);
}

bool RodAutomation::tick(platform::ScreenGrabber& screen, const platform::Box& box, engine::WindowsInput& mouse,
                         double now, std::string_view phase) {
  if (!settings.enabled && !observe_alerts) return false;
  const bool active = state != RodState::idle;
  if (!active && is_busy_phase(phase)) {
    broken_seen = 0;
    return false;
  }
  if (now < next) return active;
  next = now + (active ? kActivePace : kIdlePace);
  if (state == RodState::blocked && blocked_reported_) {
    mouse.set_left(false);
    return true;
  }

  double ready = 0.0, missing = 0.0;
  bool warning_candidate = false;
  if (!active) {
    const vision::ProbeScores scores = vision.probe(screen, box);
    ready = scores.ready;
    missing = scores.missing;
    warning_candidate = warning_possible(scores.broken) && !(now < repair_suppress_until);
  }
  const cv::Mat* frame = nullptr;
  std::optional<vision::RepairWarning> warning;
  if (active || warning_candidate || menu_shown(ready, missing)) {
    frame = &grab_.grab(screen, box);
    ready = vision.anchor(*frame, "ready");
    missing = vision.anchor(*frame, "missing");
    if (warning_candidate) warning = vision.repair_warning(*frame);
  }
  const bool menu = menu_shown(ready, missing);
  const bool confirmed = warning && warning->confirmed;

  if (confirmed && observe_alerts && now - notice_at > kAlertSpacing) {
    notice_at = now;
    if (channel) channel->emit("gear_missing", core::Json{{"reason", kGearMissingReason}});
  }
  if (!settings.enabled) return false;

  if (state == RodState::idle) {
    if (!menu) {
      broken_seen = confirmed ? broken_seen + 1 : 0;
      if (broken_seen >= kWarningPolls) {
        mouse.set_left(false);
        mouse.release_keys();
        mouse.renew_heartbeat();
        if (mouse.tap_key(VK_G, engine::kTapSeconds)) {
          set_state(RodState::opening, now);
          core::Json values{{"confirmed", warning->confirmed},
                            {"legacy_score", round3(warning->legacy_score)},
                            {"header_score", round3(warning->header_score)}};
          emit("open_menu", core::Json{{"reason", "confirmed_incomplete_rod"}, {"warning", std::move(values)}});
          next = now + kAfterG;
        }
      }
      return state != RodState::idle;
    }
    set_state(RodState::inspect, now);
    emit("menu_found", core::Json{{"ready_score", round3(ready)}, {"missing_score", round3(missing)}});
  }
  return visit(mouse, box, *frame, now, ready, missing, menu);
}

bool RodAutomation::visit(engine::WindowsInput& mouse, const platform::Box& box, const cv::Mat& frame, double now,
                          double ready, double missing, bool menu) {
  mouse.set_left(false);
  if (state == RodState::opening) {
    if (menu) {
      set_state(RodState::inspect, now);
    } else if (now - since > kOpenLimit) {
      fail(kReasonMenuNotOpen);
    }
    return true;
  }
  if (!menu) {
    if (state == RodState::closing) {
      set_state(RodState::idle, now);
      attempts.clear();
      broken_seen = 0;
      repair_suppress_until = now + kSuppressAfterRepair;
      emit("complete", core::Json::object());
      return false;
    }
    if (now - since > kLostLimit) {
      // A blocked automation says so once more at most: the reason the window shows stays put.
      const bool again = state == RodState::blocked;
      fail(kReasonMenuLost);
      blocked_reported_ = again;
    }
    return true;
  }
  if (state == RodState::closing) {
    if (now - since > kCloseLimit) fail(kReasonMenuNotClosed);
    return true;
  }

  std::vector<Part> icon_parts;
  for (Part p : vision.missing_icons(frame))
    if (settings.may_replace(p)) icon_parts.push_back(p);
  const bool choosing = state == RodState::inspect || state == RodState::verify;
  if (rod_ready(ready, missing) && icon_parts.empty() && choosing) {
    mouse.renew_heartbeat();
    if (mouse.tap_key(VK_ESCAPE, engine::kTapSeconds)) {
      set_state(RodState::closing, now);
      emit("ready_close", core::Json::object());
      next = now + kAfterEsc;
    }
    return true;
  }

  std::vector<Part> parts;
  for (Part p : icon_parts)
    if (std::find(parts.begin(), parts.end(), p) == parts.end()) parts.push_back(p);
  if (parts.empty() && choosing) {
    const cv::Mat region = slice(frame, kMessageRegion.x1, kMessageRegion.y1, kMessageRegion.x2, kMessageRegion.y2);
    parts = missing_parts(vision::plain(ocr.read(region, kMessageScale)));
  }

  if (state == RodState::verify) {
    const bool replaced = !parts.empty() && std::find(parts.begin(), parts.end(), part) == parts.end();
    if (!replaced && now - since < kVerifyWait) return true;
    set_state(RodState::inspect, now);
  }
  if (state == RodState::inspect) return inspect(mouse, box, frame, now, parts);
  if (state == RodState::list) {
    candidates = vision.options(frame, *slot);
    index = 0;
    if (candidates.empty()) {
      fail(kReasonNoStock);
      return true;
    }
    set_state(RodState::hover, now);
  }
  if (state == RodState::hover) return hover_rows(mouse, box, now);
  if (state != RodState::read_item) return true;
  return read_item(mouse, box, frame, now);
}

bool RodAutomation::inspect(engine::WindowsInput& mouse, const platform::Box& box, const cv::Mat& frame, double now,
                            const std::vector<Part>& parts) {
  if (parts.empty()) {
    if (now - since > kUnreadableLimit) fail(kReasonMissingSlotsUnreadable);
    return true;
  }
  const Part chosen = parts.front();
  part = chosen;
  int& opened = attempts[chosen];
  opened += 1;
  if (!settings.may_replace(chosen)) {
    fail(kReasonReplacementDisabled);
    return true;
  }
  if (opened > kSlotOpenings) {
    fail(kReasonReplacementNotConfirmed);
    return true;
  }
  slot.reset();
  for (const auto& [found, rect] : vision.slots(frame))
    if (found == chosen) slot = rect;
  if (!slot) {
    if (now - since < kSlotSearch) {
      opened -= 1;
      next = now + kSlotRetry;
      return true;
    }
    const cv::Point expected = vision::EXPECTED[static_cast<std::size_t>(chosen)];
    slot = cv::Rect(expected.x - kFallbackHalfSide, expected.y - kFallbackHalfSide, kFallbackSide, kFallbackSide);
    emit("slot_fallback", core::Json{{"part", part_json(part)}});
  }
  const engine::ReferencePoint centre{slot->x + slot->width / 2.0, slot->y + slot->height / 2.0};
  mouse.renew_heartbeat();
  if (!mouse.click_result(centre, box)) return true;
  scrolls = 0;
  fallback = false;
  set_state(RodState::list, now);
  next = now + kAfterSlot;
  emit("slot_open",
       core::Json{{"part", part_json(part)}, {"wanted", settings.item(chosen)}, {"missing", parts_json(parts)}});
  return true;
}

bool RodAutomation::hover_rows(engine::WindowsInput& mouse, const platform::Box& box, double now) {
  if (index < candidates.size()) {
    if (!hover(mouse, candidates[index], box)) return true;
    set_state(RodState::read_item, now);
    next = now + kAfterHover;
    return true;
  }
  if (scrolls < kScrollLimit && hover(mouse, candidates.back(), box)) {
    mouse.renew_heartbeat();
    if (mouse.wheel_toward_user(engine::kWheelNotch)) {
      scrolls += 1;
      set_state(RodState::list, now);
      next = now + kAfterScroll;
      emit("list_scroll", core::Json{{"part", part_json(part)}});
      return true;
    }
  }
  if (settings.fallback_any && !fallback) {
    fallback = true;
    set_state(RodState::list, now);
    next = now + kAfterFallback;
    emit("fallback_any", core::Json{{"part", part_json(part)}, {"wanted", settings.item(*part)}});
    return true;
  }
  fail(kReasonConfiguredItemUnavailable);
  return true;
}

std::vector<std::string> RodAutomation::item_names(const cv::Mat& frame) {
  if (*part == Part::bait) {
    if (std::optional<std::string> identified = vision.bait_name(frame, candidates[index]))
      return {std::move(*identified)};
  }
  const int x = slot->x, y = slot->y;
  const cv::Mat region =
      slice(frame, std::max(0, x - 550), std::max(400, y + 60), std::min(1920, x + 610), std::min(980, y + 460));
  return collect_names(*part, line_texts(ocr.read(region, kItemScale)), settings.item(Part::bait));
}

bool RodAutomation::read_item(engine::WindowsInput& mouse, const platform::Box& box, const cv::Mat& frame, double now) {
  const std::vector<std::string> names = item_names(frame);
  if (names.empty() && !reread) {
    reread = true;
    next = now + kReread;
    return true;
  }
  reread = false;
  const std::string& wanted = settings.item(*part);
  const bool accepted =
      !names.empty() &&
      ((*part == Part::bait && settings.bait_any) || fallback ||
       std::any_of(names.begin(), names.end(), [&](const std::string& name) { return item_matches(wanted, name); }));
  emit("candidate", core::Json{{"part", part_json(part)},
                               {"index", static_cast<long long>(index)},
                               {"observed", joined(names, " | ")},
                               {"accepted", accepted}});
  if (accepted) {
    mouse.renew_heartbeat();
    if (mouse.click_result(reference(candidates[index]), box)) {
      set_state(RodState::verify, now);
      next = now + kAfterSelect;
      emit("selected", core::Json{{"part", part_json(part)}});
      return true;
    }
  }
  index += 1;
  set_state(RodState::hover, now);
  return true;
}

}  // namespace tasks
