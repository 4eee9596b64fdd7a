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
    : settings_(profile(settings)),
      channel_(channel),
      vision_(assets),
      ocr_(engine ? std::move(engine) : vision::ScreenText::EngineMaker(rod_text_engine)),
      log_(log) {}

void RodAutomation::set_state(RodState value, double now) {
  progress_.state = value;
  progress_.since = now;
}

void RodAutomation::emit(const std::string& event, const core::Json& values) {
  const std::string state_text(rod_state_name(progress_.state));
  core::Json record{{"state", state_text}, {"event", event}};
  for (const auto& [key, value] : values.items()) record[key] = value;
  log_.info("ROD_LOCAL %s", {core::dumps(record, core::DumpOptions::raw_utf8())});
  if (!channel_) return;
  core::Json wire{{"state", state_text}, {"event_name", event}};
  for (const auto& [key, value] : values.items()) wire[key] = value;
  channel_->emit("equipment", wire);
}

void RodAutomation::fail(std::string_view reason) {
  progress_.state = RodState::blocked;
  const core::Json values{{"reason", std::string(reason)}, {"part", part_json(progress_.part)}};
  emit("blocked", values);
  if (!channel_) return;
  channel_->emit("equipment_error", values);
  channel_->expire(kEquipmentStopReason);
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
  if (!settings_.enabled && !progress_.observe_alerts) return false;
  const bool active = progress_.state != RodState::idle;
  if (!active && is_busy_phase(phase)) {
    progress_.broken_seen = 0;
    return false;
  }
  if (now < progress_.next) return active;
  progress_.next = now + (active ? kActivePace : kIdlePace);
  if (progress_.state == RodState::blocked && blocked_reported_) {
    mouse.set_left(false);
    return true;
  }

  double ready = 0.0, missing = 0.0;
  bool warning_candidate = false;
  if (!active) {
    const vision::ProbeScores scores = vision_.probe(screen, box);
    ready = scores.ready;
    missing = scores.missing;
    warning_candidate = warning_possible(scores.broken) && !(now < progress_.repair_suppress_until);
  }
  const cv::Mat* frame = nullptr;
  std::optional<vision::RepairWarning> warning;
  if (active || warning_candidate || menu_shown(ready, missing)) {
    frame = &grab_.grab(screen, box);
    ready = vision_.anchor(*frame, "ready");
    missing = vision_.anchor(*frame, "missing");
    if (warning_candidate) warning = vision_.repair_warning(*frame);
  }
  const bool menu = menu_shown(ready, missing);
  const bool confirmed = warning && warning->confirmed;

  if (confirmed && progress_.observe_alerts && now - progress_.notice_at > kAlertSpacing) {
    progress_.notice_at = now;
    if (channel_) channel_->emit("gear_missing", core::Json{{"reason", kGearMissingReason}});
  }
  if (!settings_.enabled) return false;

  if (progress_.state == RodState::idle) {
    if (!menu) {
      progress_.broken_seen = confirmed ? progress_.broken_seen + 1 : 0;
      if (progress_.broken_seen >= kWarningPolls) {
        mouse.set_left(false);
        mouse.release_keys();
        mouse.renew_heartbeat();
        if (mouse.tap_key(VK_G, engine::kTapSeconds)) {
          set_state(RodState::opening, now);
          core::Json values{{"confirmed", warning->confirmed},
                            {"legacy_score", round3(warning->legacy_score)},
                            {"header_score", round3(warning->header_score)}};
          emit("open_menu", core::Json{{"reason", "confirmed_incomplete_rod"}, {"warning", std::move(values)}});
          progress_.next = now + kAfterG;
        }
      }
      return progress_.state != RodState::idle;
    }
    set_state(RodState::inspect, now);
    emit("menu_found", core::Json{{"ready_score", round3(ready)}, {"missing_score", round3(missing)}});
  }
  return visit(mouse, box, *frame, now, ready, missing, menu);
}

bool RodAutomation::visit(engine::WindowsInput& mouse, const platform::Box& box, const cv::Mat& frame, double now,
                          double ready, double missing, bool menu) {
  mouse.set_left(false);
  if (progress_.state == RodState::opening) {
    if (menu) {
      set_state(RodState::inspect, now);
    } else if (now - progress_.since > kOpenLimit) {
      fail(kReasonMenuNotOpen);
    }
    return true;
  }
  if (!menu) {
    if (progress_.state == RodState::closing) {
      set_state(RodState::idle, now);
      progress_.attempts.clear();
      progress_.broken_seen = 0;
      progress_.repair_suppress_until = now + kSuppressAfterRepair;
      emit("complete", core::Json::object());
      return false;
    }
    if (now - progress_.since > kLostLimit) {
      // A blocked automation says so once more at most: the reason the window shows stays put.
      const bool again = progress_.state == RodState::blocked;
      fail(kReasonMenuLost);
      blocked_reported_ = again;
    }
    return true;
  }
  if (progress_.state == RodState::closing) {
    if (now - progress_.since > kCloseLimit) fail(kReasonMenuNotClosed);
    return true;
  }

  std::vector<Part> icon_parts;
  for (Part p : vision_.missing_icons(frame))
    if (settings_.may_replace(p)) icon_parts.push_back(p);
  const bool choosing = progress_.state == RodState::inspect || progress_.state == RodState::verify;
  if (rod_ready(ready, missing) && icon_parts.empty() && choosing) {
    mouse.renew_heartbeat();
    if (mouse.tap_key(VK_ESCAPE, engine::kTapSeconds)) {
      set_state(RodState::closing, now);
      emit("ready_close", core::Json::object());
      progress_.next = now + kAfterEsc;
    }
    return true;
  }

  std::vector<Part> parts;
  for (Part p : icon_parts)
    if (std::find(parts.begin(), parts.end(), p) == parts.end()) parts.push_back(p);
  if (parts.empty() && choosing) {
    const cv::Mat region = slice(frame, kMessageRegion.x1, kMessageRegion.y1, kMessageRegion.x2, kMessageRegion.y2);
    parts = missing_parts(vision::plain(ocr_.read(region, kMessageScale)));
  }

  if (progress_.state == RodState::verify) {
    const bool replaced = !parts.empty() && std::find(parts.begin(), parts.end(), progress_.part) == parts.end();
    if (!replaced && now - progress_.since < kVerifyWait) return true;
    set_state(RodState::inspect, now);
  }
  if (progress_.state == RodState::inspect) return inspect(mouse, box, frame, now, parts);
  if (progress_.state == RodState::list) {
    progress_.candidates = vision_.options(frame, *progress_.slot);
    progress_.index = 0;
    if (progress_.candidates.empty()) {
      fail(kReasonNoStock);
      return true;
    }
    set_state(RodState::hover, now);
  }
  if (progress_.state == RodState::hover) return hover_rows(mouse, box, now);
  if (progress_.state != RodState::read_item) return true;
  return read_item(mouse, box, frame, now);
}

bool RodAutomation::inspect(engine::WindowsInput& mouse, const platform::Box& box, const cv::Mat& frame, double now,
                            const std::vector<Part>& parts) {
  if (parts.empty()) {
    if (now - progress_.since > kUnreadableLimit) fail(kReasonMissingSlotsUnreadable);
    return true;
  }
  const Part chosen = parts.front();
  progress_.part = chosen;
  int& opened = progress_.attempts[chosen];
  opened += 1;
  if (!settings_.may_replace(chosen)) {
    fail(kReasonReplacementDisabled);
    return true;
  }
  if (opened > kSlotOpenings) {
    fail(kReasonReplacementNotConfirmed);
    return true;
  }
  progress_.slot.reset();
  for (const auto& [found, rect] : vision_.slots(frame))
    if (found == chosen) progress_.slot = rect;
  if (!progress_.slot) {
    if (now - progress_.since < kSlotSearch) {
      opened -= 1;
      progress_.next = now + kSlotRetry;
      return true;
    }
    const cv::Point expected = vision::EXPECTED[static_cast<std::size_t>(chosen)];
    progress_.slot =
        cv::Rect(expected.x - kFallbackHalfSide, expected.y - kFallbackHalfSide, kFallbackSide, kFallbackSide);
    emit("slot_fallback", core::Json{{"part", part_json(progress_.part)}});
  }
  const engine::ReferencePoint centre{progress_.slot->x + progress_.slot->width / 2.0,
                                      progress_.slot->y + progress_.slot->height / 2.0};
  mouse.renew_heartbeat();
  if (!mouse.click_result(centre, box)) return true;
  progress_.scrolls = 0;
  progress_.fallback = false;
  set_state(RodState::list, now);
  progress_.next = now + kAfterSlot;
  emit("slot_open",
       core::Json{
           {"part", part_json(progress_.part)}, {"wanted", settings_.item(chosen)}, {"missing", parts_json(parts)}});
  return true;
}

bool RodAutomation::hover_rows(engine::WindowsInput& mouse, const platform::Box& box, double now) {
  if (progress_.index < progress_.candidates.size()) {
    if (!hover(mouse, progress_.candidates[progress_.index], box)) return true;
    set_state(RodState::read_item, now);
    progress_.next = now + kAfterHover;
    return true;
  }
  if (progress_.scrolls < kScrollLimit && hover(mouse, progress_.candidates.back(), box)) {
    mouse.renew_heartbeat();
    if (mouse.wheel_toward_user(engine::kWheelNotch)) {
      progress_.scrolls += 1;
      set_state(RodState::list, now);
      progress_.next = now + kAfterScroll;
      emit("list_scroll", core::Json{{"part", part_json(progress_.part)}});
      return true;
    }
  }
  if (settings_.fallback_any && !progress_.fallback) {
    progress_.fallback = true;
    set_state(RodState::list, now);
    progress_.next = now + kAfterFallback;
    emit("fallback_any", core::Json{{"part", part_json(progress_.part)}, {"wanted", settings_.item(*progress_.part)}});
    return true;
  }
  fail(kReasonConfiguredItemUnavailable);
  return true;
}

std::vector<std::string> RodAutomation::item_names(const cv::Mat& frame) {
  if (*progress_.part == Part::bait) {
    if (std::optional<std::string> identified = vision_.bait_name(frame, progress_.candidates[progress_.index]))
      return {std::move(*identified)};
  }
  const int x = progress_.slot->x, y = progress_.slot->y;
  const cv::Mat region =
      slice(frame, std::max(0, x - 550), std::max(400, y + 60), std::min(1920, x + 610), std::min(980, y + 460));
  return collect_names(*progress_.part, line_texts(ocr_.read(region, kItemScale)), settings_.item(Part::bait));
}

bool RodAutomation::read_item(engine::WindowsInput& mouse, const platform::Box& box, const cv::Mat& frame, double now) {
  const std::vector<std::string> names = item_names(frame);
  if (names.empty() && !progress_.reread) {
    progress_.reread = true;
    progress_.next = now + kReread;
    return true;
  }
  progress_.reread = false;
  const std::string& wanted = settings_.item(*progress_.part);
  const bool accepted =
      !names.empty() &&
      ((*progress_.part == Part::bait && settings_.bait_any) || progress_.fallback ||
       std::any_of(names.begin(), names.end(), [&](const std::string& name) { return item_matches(wanted, name); }));
  emit("candidate", core::Json{{"part", part_json(progress_.part)},
                               {"index", static_cast<long long>(progress_.index)},
                               {"observed", joined(names, " | ")},
                               {"accepted", accepted}});
  if (accepted) {
    mouse.renew_heartbeat();
    if (mouse.click_result(reference(progress_.candidates[progress_.index]), box)) {
      set_state(RodState::verify, now);
      progress_.next = now + kAfterSelect;
      emit("selected", core::Json{{"part", part_json(progress_.part)}});
      return true;
    }
  }
  progress_.index += 1;
  set_state(RodState::hover, now);
  return true;
}

}  // namespace tasks
