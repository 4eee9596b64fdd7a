#pragma once
// The simulated game's X11 window: shows a picture or a colour over its client area, can take the
// input focus, and reports every key, button, wheel, motion and focus event it receives.
#include <memory>

#include "sim_options.h"

namespace simgame {

class EventLog;

class SimWindow {
 public:
  // Opens the display and creates the window (not yet shown). Throws std::runtime_error.
  explicit SimWindow(const SimOptions& options);
  ~SimWindow();
  SimWindow(const SimWindow&) = delete;
  SimWindow& operator=(const SimWindow&) = delete;

  // Shows the window, waits until it is on the screen, takes the focus when asked, then logs
  // "ready" and handles events until the window is closed or the server goes away.
  void run(EventLog& log);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace simgame
