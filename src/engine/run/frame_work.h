#pragma once
// The seam between the run's frame (set-up, loop head, pacing, ending) and the work of an active
// iteration (result dialog, capture, recognition, line reading, control decision and actions).
// The run makes one FrameWork per run through its factory and calls it at fixed points; the
// objects that both sides share are in RunObjects.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/json_fwd.h"
#include "platform/desktop.h"

namespace core {
class Clock;
class Logger;
class RunChannel;
}  // namespace core
namespace platform {
class ScreenGrabber;
}
namespace reports {
class FishingReport;
class CycleDiagnostics;
}  // namespace reports

namespace engine {

class AttemptMonitor;
class Console;
class FrameReaders;
class SideTasks;
class Status;
class WindowsInput;

// What the loop head hands an active iteration.
struct Iteration {
  double started = 0.0;         // the iteration's start on the run's clock
  platform::WindowId hwnd = 0;  // the game window, in front
  platform::Box box;            // its client box
};

// How an active iteration ends.
enum class IterationEnd {
  paced,  // reached its end: the run sleeps out the rest of the iteration's period
  next,   // the next iteration begins at once (dialog hold, dropped frame)
  leave,  // the run leaves its loop and ends
};

// The objects of one run, owned by the run. The set-up makes them in this order; a pointer is set
// once its object exists and stays valid until the run ends (`screen` only while the loop runs).
struct RunObjects {
  const core::Json& cfg;
  const std::string& fish_action;
  core::RunChannel& channel;
  core::Clock& clock;
  core::Logger& log;
  Console& console;
  SideTasks& side_tasks;
  FrameReaders& readers;
  WindowsInput* mouse = nullptr;                     // set-up step 7
  Status* status = nullptr;                          // set-up step 8
  AttemptMonitor* monitor = nullptr;                 // set-up step 8
  double setup_time = 0.0;                           // set-up step 16: the first performance period starts
  reports::FishingReport* report = nullptr;          // set-up step 17
  reports::CycleDiagnostics* diagnostics = nullptr;  // set-up step 18
  platform::ScreenGrabber* screen = nullptr;         // the loop block
};

class FrameWork {
 public:
  virtual ~FrameWork() = default;
  // Set-up step 3: the line-lock controller on `target_length` (the run's line length, else the
  // configuration's line_lock_meters, as given), and the line reader when its target is not 0.
  // Gives the controller's target in metres (0: line lock off).
  virtual double make_line_lock(const core::Json& target_length) = 0;
  // Set-up step 6: vision, phase controller, wave clock, dialog detector and choice controller.
  virtual void make_frame_objects() = 0;
  // The phase controller's phase, handed to the side tasks.
  virtual std::string_view phase() const = 0;
  // The game window came to the front for the first time: the phase controller starts afresh.
  virtual void game_focused() = 0;
  // A side task owned the step: phase controller, vision and line lock start afresh and the
  // result probe and timed release are due at once.
  virtual void side_task_step() = 0;
  // The rest of an active iteration after the loop head.
  virtual IterationEnd iterate(const Iteration& iteration) = 0;
};

// Called once at the start of the run's set-up (before step 3); must not fail for want of
// anything the later set-up steps make.
using FrameWorkFactory = std::function<std::unique_ptr<FrameWork>(RunObjects& run)>;

}  // namespace engine
