#include "tasks/needs_care.h"

#include <algorithm>

#include <opencv2/imgproc.hpp>

#include "core/json.h"
#include "core/log.h"
#include "core/run_channel.h"
#include "engine/input/windows_input.h"
#include "tasks/busy_phases.h"
#include "tasks/region_grab.h"

namespace tasks {
namespace {

constexpr int kMinVivid = 60;
constexpr double kRedShare = 0.7;

const NeedSlot& slot_of(Need need) { return kNeedSlots[static_cast<std::size_t>(need)]; }
std::size_t index(Need need) { return static_cast<std::size_t>(need); }

bool skips_sampling(std::string_view phase) { return phase == "reel" || phase == "cast_power"; }

}  // namespace

bool chip_is_red(const cv::Mat& chip) {
  cv::Mat hsv;
  cv::cvtColor(chip, hsv, cv::COLOR_BGR2HSV);
  long vivid = 0;
  long red = 0;
  for (int y = 0; y < hsv.rows; ++y) {
    const auto* row = hsv.ptr<cv::Vec3b>(y);
    for (int x = 0; x < hsv.cols; ++x) {
      const cv::Vec3b& p = row[x];
      if (p[1] > 110 && p[2] > 120) {
        ++vivid;
        if (p[0] <= 8 || p[0] >= 170) ++red;
      }
    }
  }
  if (vivid < kMinVivid) return false;
  return static_cast<double>(red) / static_cast<double>(vivid) >= kRedShare;
}

NeedsCare::NeedsCare(const core::Json& settings, core::RunChannel* channel, core::Logger& log)
    : enabled_(settings.is_object() && core::json_is_true(settings, "enabled")), channel_(channel), log_(log) {}

cv::Mat NeedsCare::grab(platform::ScreenGrabber& screen, const platform::Box& box, const cv::Rect& rect) {
  RegionGrab grabber;
  return grabber.grab(screen, box, rect, MinimumSize::one_pixel);
}

void NeedsCare::sample(platform::ScreenGrabber& screen, const platform::Box& box, double now) {
  next_sample_ = now + kNeedsSampleInterval;
  for (const Need need : {Need::food, Need::water}) {
    const std::size_t i = index(need);
    if (now < recheck_after_[i] || std::find(queue_.begin(), queue_.end(), need) != queue_.end()) continue;
    if (!chip_is_red(grab(screen, box, slot_of(need).chip))) {
      red_[i] = 0;
      presses_[i] = 0;
      continue;
    }
    if (++red_[i] < kNeedsConfirmations) continue;
    red_[i] = 0;
    if (presses_[i] >= kNeedsPressesPerEpisode) {
      presses_[i] = 0;
      recheck_after_[i] = now + kNeedsMissingPause;
      emit("slot_empty", need);
      if (channel_) channel_->emit("needs_missing", core::Json{{"need", std::string(slot_of(need).name)}});
      continue;
    }
    queue_.push_back(need);
  }
  std::stable_partition(queue_.begin(), queue_.end(), [](Need need) { return need == Need::food; });
}

bool NeedsCare::tick(platform::ScreenGrabber& screen, const platform::Box& box, engine::WindowsInput& mouse, double now,
                     std::string_view phase) {
  if (!enabled_) return false;
  if (now >= next_sample_ && !skips_sampling(phase)) sample(screen, box, now);
  if (is_busy_phase(phase) || queue_.empty() || now - last_done_ < kNeedsGap) return false;
  const Need need = queue_.front();
  mouse.set_left(false);
  // A refused tap keeps the need first in the queue and adds no wait: the next step tries again.
  if (!mouse.tap_key(slot_of(need).vk)) return false;
  queue_.pop_front();
  const std::size_t i = index(need);
  ++presses_[i];
  last_done_ = now;
  recheck_after_[i] = now + kNeedsSettle;
  emit("used", need);
  return true;
}

void NeedsCare::emit(std::string_view event, Need need) {
  const NeedSlot& s = slot_of(need);
  // The values as a Python dict prints them.
  const std::string values = "{'need': '" + std::string(s.name) + "', 'slot': " + std::to_string(s.slot) + "}";
  log_.info("NEEDS %s %s", {std::string(event), values});
  if (channel_)
    channel_->emit("needs",
                   core::Json{{"event_name", std::string(event)}, {"need", std::string(s.name)}, {"slot", s.slot}});
}

}  // namespace tasks
