#include "tasks/bag_transfer.h"

#include "core/clock.h"
#include "core/json.h"
#include "core/log.h"
#include "core/pyjson.h"
#include "core/pynum.h"
#include "core/run_channel.h"
#include "platform/input_injector.h"
#include "tasks/busy_phases.h"

namespace tasks::bag_transfer {
namespace {

constexpr double kFirstLook = 0.9;
constexpr int kLooks = 3;
constexpr double kEquipping = 1.5;
constexpr int kScrollPasses = 2;
constexpr int kNotchesPerPass = 3;
constexpr double kAfterCtrlClick = 0.3;
constexpr double kAfterDrag = 0.25;
constexpr int kStuckLimit = 2;
constexpr double kCtrlHold = 0.25;
constexpr double kCtrlLead = 0.04;
constexpr double kDragSettle = 0.05;
constexpr int kDragSteps = 12;
constexpr double kDragStep = 0.02;
constexpr double kDragRest = 0.06;

core::Json reading_json(const std::optional<WeightReading>& reading) {
  if (!reading) return nullptr;
  return core::Json::array({reading->used, reading->limit});
}

engine::ReferencePoint reference(cv::Point p) { return {static_cast<double>(p.x), static_cast<double>(p.y)}; }

// Lets go of the left button however the drag ends.
class ButtonRelease {
 public:
  explicit ButtonRelease(engine::WindowsInput& mouse) : mouse_(mouse) {}
  ~ButtonRelease() { mouse_.set_left(false); }
  ButtonRelease(const ButtonRelease&) = delete;
  ButtonRelease& operator=(const ButtonRelease&) = delete;

 private:
  engine::WindowsInput& mouse_;
};

}  // namespace

BagTransfer::BagTransfer(const core::Json& settings, core::RunChannel* channel, core::Clock& clock, core::Logger& log,
                         vision::ScreenText::EngineMaker engine)
    : enabled_(settings.is_object() && core::json_is_true(settings, "enabled")),
      channel_(channel),
      clock_(clock),
      log_(log) {
  if (enabled_) vision_ = std::make_unique<InventoryVision>(std::move(engine));
}

BagTransfer::~BagTransfer() = default;

void BagTransfer::request() {
  requested_ = true;
  requested_at_.reset();
}

void BagTransfer::emit(const std::string& event, const core::Json& values) {
  log_.info("BAG %s %s", {event, core::dumps(values, core::DumpOptions::raw_utf8())});
  if (!channel_) return;
  core::Json line = core::Json{{"event_name", event}};
  for (const auto& [key, value] : values.items()) line[key] = value;
  channel_->emit("bag", line);
}

bool BagTransfer::tick(platform::ScreenGrabber& screen, const platform::Box& box, engine::WindowsInput& mouse,
                       double now, std::string_view phase) {
  if (!enabled_ || paused_) return paused_;
  if (state_ == "idle") {
    if (!requested_) return false;
    if (!requested_at_ && is_busy_phase(phase)) return false;
    if (!requested_at_) requested_at_ = now;
    mouse.set_left(false);
    if (now - *requested_at_ < WAIT_BEFORE_X) return true;
    mouse.release_keys();
    mouse.renew_heartbeat();
    if (!mouse.tap_key(VK_X)) return true;
    requested_ = false;
    state_ = "stowing";
    since_ = now;
    failed_.clear();
    moved_ = scrolls_ = tries_ = stuck_ = 0;
    emit("rod_away", core::Json::object());
    return true;
  }
  mouse.set_left(false);
  if (state_ == "stowing") {
    if (now - since_ < WAIT_AFTER_X) return true;
    mouse.renew_heartbeat();
    if (mouse.tap_key(VK_I)) {
      state_ = "opening";
      since_ = now;
      emit("open_inventory", core::Json::object());
    }
    return true;
  }
  if (state_ == "opening") return opening(screen, box, mouse, now);
  if (state_ == "move") return move(screen, box, mouse, now);
  if (state_ == "closing") {
    if (now - since_ < WAIT_BEFORE_ROD) return true;
    mouse.renew_heartbeat();
    mouse.tap_key(VK_ROD_SLOT);
    state_ = "equipping";
    since_ = now;
    emit("rod_back", core::Json::object());
    return true;
  }
  if (state_ == "equipping") {
    if (now - since_ < kEquipping) return true;
    state_ = "idle";
    return false;
  }
  return false;
}

bool BagTransfer::opening(platform::ScreenGrabber& screen, const platform::Box& box, engine::WindowsInput& mouse,
                          double now) {
  if (now - since_ < kFirstLook) return true;
  const cv::Mat& frame = grab_.grab(screen, box);
  const std::optional<WeightReading> pockets = vision_->weight(frame, POCKETS_WEIGHT);
  if (!pockets && vision_->fish_cells(frame).empty()) {
    ++tries_;
    if (tries_ < kLooks) {
      mouse.renew_heartbeat();
      if (mouse.tap_key(VK_I)) {
        since_ = now;
        return true;
      }
    }
    return finish(mouse, now, "inventory_not_open", false);
  }
  state_ = "move";
  emit("pockets_full", core::Json{{"pockets", reading_json(pockets)}});
  return true;
}

bool BagTransfer::fish_in(platform::ScreenGrabber& screen, const platform::Box& box, CellAddress pocket) {
  const cv::Mat& after = grab_.grab(screen, box);
  return vision_->is_fish(cell(after, POCKETS, pocket.column, pocket.row));
}

bool BagTransfer::move(platform::ScreenGrabber& screen, const platform::Box& box, engine::WindowsInput& mouse,
                       double now) {
  // Everything is read off this frame before the next grab overwrites it.
  const cv::Mat& frame = grab_.grab(screen, box);
  const std::optional<WeightReading> backpack = vision_->weight(frame, BACKPACK_WEIGHT);
  const std::vector<CellAddress> fish = vision_->fish_cells(frame);
  std::vector<CellAddress> free;
  for (const CellAddress& c : vision_->free_cells(frame))
    if (!failed_.contains(c)) free.push_back(c);

  if (fish.empty()) {
    if (scrolls_ < kScrollPasses) {
      const auto [x, y] = engine::map_reference_point(reference(cell_centre(POCKETS, 5, 6)), box);
      mouse.u.injector.set_cursor_pos(x, y);
      for (int notch = 0; notch < kNotchesPerPass; ++notch) mouse.wheel_toward_user(engine::kWheelNotch);
      ++scrolls_;
      return true;
    }
    full_tries_ = 0;
    return finish(mouse, now, "done", true, moved_);
  }
  if (free.empty() && !backpack) return backpack_full(mouse, backpack, "no_backpack");
  if (free.empty() || stuck_ >= kStuckLimit || (backpack && backpack->limit - backpack->used < LIGHTEST_FISH))
    return out_of_room(mouse, now, backpack);

  const CellAddress pocket = fish.front();
  const cv::Point source = cell_centre(POCKETS, pocket.column, pocket.row);
  if (!ctrl_click(mouse, box, source)) return finish(mouse, now, "input_rejected");
  clock_.sleep(kAfterCtrlClick);
  if (!fish_in(screen, box, pocket)) {
    ++moved_;
    stuck_ = 0;
    return true;
  }
  const CellAddress target = free.front();
  if (!drag(mouse, box, source, cell_centre(BACKPACK, target.column, target.row)))
    return finish(mouse, now, "input_rejected");
  clock_.sleep(kAfterDrag);
  if (fish_in(screen, box, pocket)) {
    failed_.insert(target);
    ++stuck_;
  } else {
    ++moved_;
    stuck_ = 0;
  }
  return true;
}

bool BagTransfer::ctrl_click(engine::WindowsInput& mouse, const platform::Box& box, cv::Point point) {
  mouse.renew_heartbeat();
  if (!mouse.tap_key(VK_CONTROL, kCtrlHold)) return false;
  clock_.sleep(kCtrlLead);
  return mouse.click_result(reference(point), box);
}

bool BagTransfer::drag(engine::WindowsInput& mouse, const platform::Box& box, cv::Point source, cv::Point target) {
  if (mouse.input_blocked() || mouse.u.desktop.foreground_window() != mouse.hwnd.load()) return false;
  const auto [sx, sy] = engine::map_reference_point(reference(source), box);
  const auto [tx, ty] = engine::map_reference_point(reference(target), box);
  mouse.renew_heartbeat();
  if (!mouse.u.injector.set_cursor_pos(sx, sy)) return false;
  clock_.sleep(kDragSettle);
  if (!mouse.set_left(true)) return false;
  const ButtonRelease release(mouse);
  for (int step = 1; step <= kDragSteps; ++step) {
    const double f = step / static_cast<double>(kDragSteps);
    mouse.u.injector.set_cursor_pos(static_cast<int>(core::round_half_even(sx + (tx - sx) * f)),
                                    static_cast<int>(core::round_half_even(sy + (ty - sy) * f)));
    clock_.sleep(kDragStep);
  }
  clock_.sleep(kDragRest);
  return true;
}

bool BagTransfer::finish(engine::WindowsInput& mouse, double now, const std::string& reason, bool close,
                         std::optional<int> moved) {
  if (close) {
    mouse.renew_heartbeat();
    mouse.tap_key(VK_I);
  }
  core::Json values = core::Json{{"reason", reason}};
  if (moved) values["moved"] = *moved;
  emit("close_inventory", values);
  state_ = "closing";
  since_ = now;
  return true;
}

bool BagTransfer::out_of_room(engine::WindowsInput& mouse, double now, const std::optional<WeightReading>& backpack) {
  if (moved_ > 0) {
    full_tries_ = 0;
    emit("backpack_heavy", core::Json{{"moved", moved_}, {"backpack", reading_json(backpack)}});
    return finish(mouse, now, "backpack_full_continue", true, moved_);
  }
  ++full_tries_;
  if (full_tries_ < 2) {
    emit("backpack_try_once", core::Json{{"backpack", reading_json(backpack)}});
    return finish(mouse, now, "backpack_full_try_once", true, 0);
  }
  full_tries_ = 0;
  return backpack_full(mouse, backpack, "backpack_full");
}

bool BagTransfer::backpack_full(engine::WindowsInput& mouse, const std::optional<WeightReading>& backpack,
                                const std::string& reason) {
  mouse.renew_heartbeat();
  mouse.tap_key(VK_I);
  paused_ = true;
  state_ = "idle";
  emit(reason, core::Json{{"moved", moved_}, {"backpack", reading_json(backpack)}});
  if (channel_) channel_->emit("bag_full", core::Json{{"moved", moved_}, {"reason", reason}});
  return true;
}

}  // namespace tasks::bag_transfer
