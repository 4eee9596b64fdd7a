#include "tasks/local_extensions.h"

#include <exception>
#include <stdexcept>

#include "core/crypto.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/pyjson.h"
#include "core/run_channel.h"
#include "tasks/equipment_reasons.h"

namespace tasks {
namespace {

constexpr char kLossCode[] = "loss_ocr_unavailable";
constexpr char kSceneCode[] = "scene_guard_unavailable";

}  // namespace

std::string new_session() {
  std::string bytes = core::crypto::random_bytes(16);
  bytes[6] = static_cast<char>((static_cast<unsigned char>(bytes[6]) & 0x0F) | 0x40);
  bytes[8] = static_cast<char>((static_cast<unsigned char>(bytes[8]) & 0x3F) | 0x80);
  return core::crypto::to_hex(bytes);
}

LocalExtensions::LocalExtensions(Chores chores, core::RunChannel* channel, std::string session, core::Logger& log)
    : log_(log),
      channel_(channel),
      rod_(std::move(chores.rod)),
      catch_(std::move(chores.catch_reader)),
      session_(std::move(session)),
      alerts_(std::move(chores.alerts)),
      offers_(std::move(chores.offers)),
      needs_(std::move(chores.needs)),
      bag_(std::move(chores.bag)),
      trap_(std::move(chores.trap)) {
  if (!rod_ || !catch_ || !alerts_ || !offers_ || !needs_ || !bag_ || !trap_ || !chores.scene)
    throw std::invalid_argument("the side-task host needs every chore");
  scene_ = chores.scene([this](double score) { scene_changed(score); }, [this] { scene_failed(); });
}

LocalExtensions::~LocalExtensions() { scene_.reset(); }

bool LocalExtensions::tick(platform::ScreenGrabber& screen, const platform::Box& box, engine::WindowsInput& mouse,
                           double now, std::string_view phase) {
  const char* chore = "rod";
  try {
    return steps(screen, box, mouse, now, phase, chore);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    log_.log(core::LogLevel::error, "ROD_LOCAL recognition failed", {},
             std::string("raised by the ") + chore + " chore\n" + core::describe(error) +
                 "\nStack (most recent call first):\n" + core::stack_trace());
    rod_->fail(kReasonVisionError);
    return true;
  }
}

bool LocalExtensions::steps(platform::ScreenGrabber& screen, const platform::Box& box, engine::WindowsInput& mouse,
                            double now, std::string_view phase, const char*& chore) {
  const bool observe = channel_ != nullptr && channel_->observe_alerts();
  rod_->set_observe_alerts(observe);
  watch_losses(screen, box, now, phase, observe);
  if (scene_paused_.load()) return true;
  chore = "trap";
  if (trap_->tick(screen, box, mouse, now, phase)) return true;
  chore = "bag";
  bool busy = bag_->tick(screen, box, mouse, now, phase);
  chore = "needs";
  if (!busy) busy = needs_->tick(screen, box, mouse, now, phase);
  chore = "scene";
  scene_->update(box, now, busy || !rod_->idle());
  if (busy) return true;
  chore = "offers";
  if (offers_->tick(screen, box, mouse, now)) return true;
  chore = "rod";
  return rod_->tick(screen, box, mouse, now, phase);
}

void LocalExtensions::watch_losses(platform::ScreenGrabber& screen, const platform::Box& box, double now,
                                   std::string_view phase, bool observe) {
  if (!observe || alerts_->unavailable()) return;
  try {
    alerts_->tick(screen, box, now, phase);
  } catch (...) {
    // The watcher's reader thread may have marked it and reported already: one report per run.
    if (alerts_->mark_unavailable()) notification_error(kLossCode);
  }
}

void LocalExtensions::notification_error(const char* code) {
  if (channel_) channel_->emit("notification_error", core::Json{{"code", code}});
}

void LocalExtensions::scene_failed() {
  if (!scene_failure_reported_.exchange(true)) notification_error(kSceneCode);
}

core::Json LocalExtensions::read_result(platform::ScreenGrabber& screen, const platform::Box& box) {
  counter_ += 1;
  core::Json result{{"catch_id", session_ + ":" + std::to_string(counter_)}};
  try {
    const core::Json read = catch_->read(grab_.grab(screen, box));
    for (const auto& [key, value] : read.items()) result[key] = value;
    log_.info("CATCH_LOCAL %s", {core::dumps(result, core::DumpOptions::raw_utf8())});
  } catch (...) {
    log_.warning("CATCH_LOCAL unreadable: %s", {core::error_kind(std::current_exception())});
  }
  result.erase("read_text");
  return result;
}

void LocalExtensions::inventory_full() {
  if (bag_->enabled()) {
    bag_->request();
    return;
  }
  if (channel_) channel_->emit("bag_full", core::Json{{"moved", 0}, {"reason", "inventory_full"}});
}

bool LocalExtensions::bag_enabled() const { return bag_->enabled(); }

void LocalExtensions::observe_event(const std::string& event, const core::Json& values) {
  alerts_->observe(event, values);
}

void LocalExtensions::scene_changed(double score) {
  scene_paused_.store(true);
  log_.warning("SCENE_CHANGE score=%s", {score});
  if (channel_) channel_->emit("scene_change", core::Json{{"score", score}});
}

}  // namespace tasks
