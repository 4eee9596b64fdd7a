#pragma once
// The simulated game in play mode: the game window shows the rules' view at 60 frames a second
// (--fps), with the chores that the command line switches on.
// Input is handled as soon as it arrives (stamped with the steady clock on receipt): every input
// event is logged as in the picture mode, the left button (button 1) goes to the rules at its
// position scaled to the reference frame with the Ctrl state, the wheel scrolls, letter and digit
// keys go to the game by their character (R locks the line); the rules' events follow
// the input line that caused them in the same log. Each frame tick advances the rules, paints the
// view and presents it, or with jitter holds it back by a random 0..jitter ms first.
#include <memory>

#include "sim_options.h"

namespace simgame {

class EventLog;

class PlayWindow {
 public:
  // Opens the display, creates the window and prepares the picture. Throws std::runtime_error.
  explicit PlayWindow(const SimOptions& options);
  ~PlayWindow();
  PlayWindow(const PlayWindow&) = delete;
  PlayWindow& operator=(const PlayWindow&) = delete;

  // Shows the window with the first frame, takes the focus when asked, logs "ready", then plays
  // until the window is closed or the server goes away.
  void run(EventLog& log);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace simgame
