#pragma once
// The bag transfer: between fishing attempts it puts the rod away, opens the inventory, moves the
// caught fish from the pockets into the backpack (a Ctrl+click, else a drag), closes the
// inventory and takes the rod back. One step per engine iteration; it owns the iterations from
// the moment it takes a request until the rod is back in hand.
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "app/worker_keys.h"
#include "core/json_fwd.h"
#include "engine/input/windows_input.h"
#include "platform/desktop.h"
#include "tasks/chore_interfaces.h"
#include "tasks/inventory_vision.h"
#include "vision/reference_grab.h"

namespace core {
class Clock;
class Logger;
class RunChannel;
}  // namespace core

namespace platform {
class ScreenGrabber;
}

namespace tasks::bag_transfer {

inline constexpr int VK_I = app::kInventoryKey;
inline constexpr int VK_X = app::kStowRodKey;
inline constexpr int VK_ROD_SLOT = app::kRodSlotKey;
inline constexpr int VK_CONTROL = app::kMoveModifierKey;
inline constexpr double WAIT_BEFORE_X = 4.0;
inline constexpr double WAIT_AFTER_X = 3.0;
inline constexpr double WAIT_BEFORE_ROD = 4.0;

class BagTransfer final : public BagChore {
 public:
  // On only when settings["enabled"] is the boolean true; then the fish templates are loaded (their
  // failure reaches the caller). `channel` may be null: events then go to the log alone. `clock`
  // is the input object's clock: every pause of a gesture sleeps on it.
  BagTransfer(const core::Json& settings, core::RunChannel* channel, core::Clock& clock, core::Logger& log,
              vision::ScreenText::EngineMaker engine = {});
  ~BagTransfer() override;

  // Marks the wish for a transfer; the step takes it outside the busy phases.
  void request() override;

  // One step; true while the transfer owns the engine iteration.
  bool tick(platform::ScreenGrabber& screen, const platform::Box& box, engine::WindowsInput& mouse, double now,
            std::string_view phase) override;

  // The gestures: true when carried out.
  bool ctrl_click(engine::WindowsInput& mouse, const platform::Box& box, cv::Point point);
  bool drag(engine::WindowsInput& mouse, const platform::Box& box, cv::Point source, cv::Point target);

  bool enabled() const override { return enabled_; }
  bool paused() const { return paused_; }
  const std::string& state() const { return state_; }

 private:
  bool opening(platform::ScreenGrabber& screen, const platform::Box& box, engine::WindowsInput& mouse, double now);
  bool move(platform::ScreenGrabber& screen, const platform::Box& box, engine::WindowsInput& mouse, double now);
  bool finish(engine::WindowsInput& mouse, double now, const std::string& reason, bool close = true,
              std::optional<int> moved = std::nullopt);
  bool out_of_room(engine::WindowsInput& mouse, double now, const std::optional<WeightReading>& backpack);
  bool backpack_full(engine::WindowsInput& mouse, const std::optional<WeightReading>& backpack,
                     const std::string& reason);
  bool fish_in(platform::ScreenGrabber& screen, const platform::Box& box, CellAddress pocket);
  void emit(const std::string& event, const core::Json& values);

  bool enabled_;
  core::RunChannel* channel_;
  core::Clock& clock_;
  core::Logger& log_;
  std::unique_ptr<InventoryVision> vision_;
  vision::ReferenceGrab grab_;

  bool requested_ = false;
  std::optional<double> requested_at_;
  std::string state_ = "idle";
  double since_ = 0.0;
  std::set<CellAddress> failed_;
  int moved_ = 0;
  int scrolls_ = 0;
  int tries_ = 0;
  bool paused_ = false;
  int stuck_ = 0;
  int full_tries_ = 0;
};

}  // namespace tasks::bag_transfer
