#pragma once
// The rod automation: keeps the player's rod fishable during a run. When the game warns that the
// rod is not assembled it presses G; whenever the equipment menu is open it finds the missing
// parts, opens each one's slot, hovers the stock items and reads their names, clicks the first one
// the rod profile accepts, checks that the part is no longer missing and closes the menu with Esc.
// Any failure blocks it for the rest of the run and stops the run with a reason. Apart from that it
// tells the window about the game's warning ("gear_missing") while the window asks for alerts.
//
// One per engine run, called on the engine thread only (by the side-task host); no lock.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <opencv2/core/types.hpp>

#include "app/worker_keys.h"
#include "core/json_fwd.h"
#include "platform/desktop.h"
#include "tasks/chore_interfaces.h"
#include "tasks/rod_catalogue.h"
#include "vision/reference_grab.h"
#include "vision/rod/rod_vision.h"
#include "vision/screen_text.h"

namespace core {
class Logger;
class RunChannel;
}  // namespace core

namespace platform {
class ScreenGrabber;
}

namespace engine {
class WindowsInput;
}

namespace tasks {

inline constexpr int VK_G = app::kEquipmentMenuKey;
inline constexpr int VK_ESCAPE = app::kCloseMenuKey;
inline constexpr char kEquipmentStopReason[] = "equipment_unavailable";
inline constexpr char kGearMissingReason[] = "rod_not_assembled";

enum class RodState { idle, opening, inspect, verify, list, hover, read_item, closing, blocked };

// The decisions on the recognition scores, each strict at its threshold: the probe's "broken"
// score above 0.62 asks for a closer look at the warning; a menu anchor above 0.57 means the menu
// is open; the ready look above 0.67 with the missing look below 0.57 means the rod is complete.
bool warning_possible(double broken);
bool menu_shown(double ready, double missing);
bool rod_ready(double ready, double missing);

// The state's name as events and log lines carry it.
std::string_view rod_state_name(RodState state);

// Where the automation stands. Only the automation changes it.
struct RodProgress {
  double next = 0.0;  // no look before this time
  RodState state = RodState::idle;
  double since = 0.0;  // when `state` was entered
  std::optional<Part> part;
  std::vector<cv::Point2d> candidates;
  std::size_t index = 0;
  int broken_seen = 0;
  std::map<Part, int> attempts;
  std::optional<cv::Rect> slot;
  int scrolls = 0;
  bool observe_alerts = false;
  double notice_at = -1000000000.0;
  double repair_suppress_until = 0.0;
  bool reread = false;
  bool fallback = false;
};

class RodAutomation final : public RodChore {
 public:
  // `settings` is the run's rod profile as stored (completed with `profile`). `channel` may be null:
  // the automation then only logs and never stops the run. `engine` makes the text recognition
  // engines (when empty, `rod_text_engine`); `assets` holds the
  // rod pictures, which are loaded here (a missing one throws).
  RodAutomation(const core::Json& settings, core::RunChannel* channel, core::Logger& log,
                vision::ScreenText::EngineMaker engine = {},
                const std::filesystem::path& assets = vision::rod_assets_dir());
  RodAutomation(const RodAutomation&) = delete;
  RodAutomation& operator=(const RodAutomation&) = delete;

  // One step; true when the automation owns the engine step. Errors of the recognition, the text
  // reading and the grabber pass through; the caller fails the automation with "vision_error".
  bool tick(platform::ScreenGrabber& screen, const platform::Box& box, engine::WindowsInput& mouse, double now,
            std::string_view phase) override;
  // Blocks the automation for good, reports `reason` and stops the run.
  void fail(std::string_view reason) override;
  bool idle() const override { return progress_.state == RodState::idle; }
  void set_observe_alerts(bool observe) override { progress_.observe_alerts = observe; }
  // Places the cursor on a reference-frame point without clicking; false when input is blocked,
  // the input object is closed, the game window is not in front or the move is refused.
  bool hover(engine::WindowsInput& mouse, cv::Point2d point, const platform::Box& box);

  const RodProgress& progress() const { return progress_; }
  // Drops the pause before the next look, so that the next step looks at once.
  void poll_now() { progress_.next = 0.0; }

 private:
  void set_state(RodState value, double now);
  // Logs the sub-event and sends it as the worker event "equipment"; `values` is an object.
  void emit(const std::string& event, const core::Json& values);
  bool visit(engine::WindowsInput& mouse, const platform::Box& box, const cv::Mat& frame, double now, double ready,
             double missing, bool menu);
  bool inspect(engine::WindowsInput& mouse, const platform::Box& box, const cv::Mat& frame, double now,
               const std::vector<Part>& parts);
  bool hover_rows(engine::WindowsInput& mouse, const platform::Box& box, double now);
  bool read_item(engine::WindowsInput& mouse, const platform::Box& box, const cv::Mat& frame, double now);
  std::vector<std::string> item_names(const cv::Mat& frame);

  const RodProfile settings_;
  core::RunChannel* const channel_;
  const vision::RodVision vision_;
  vision::ScreenText ocr_;
  RodProgress progress_;
  core::Logger& log_;
  vision::ReferenceGrab grab_;
  // Set once a blocked automation has reported the lost menu a second time; it stays quiet after.
  bool blocked_reported_ = false;
};

// The text recognition engine the automation reads with when it is given none: one that finds
// the lines of a small label wherever they stand in a wide region (the hovered item's tooltip).
std::unique_ptr<platform::TextRecognizer> rod_text_engine();

// The names of an item collected from the lines read under its row: catalogue or profile baits for
// the bait (`wanted_bait`), else the lines that name `part` joined with the lines after them.
std::vector<std::string> collect_names(Part part, const std::vector<std::string>& lines, std::string_view wanted_bait);

}  // namespace tasks
