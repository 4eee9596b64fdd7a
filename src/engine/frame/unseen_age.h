#pragma once
// The parts of the way from the game's picture to the hook press that the frame age (decision
// minus the grab's start) leaves out, as far as the engine can tell them from its own moments:
// - how long the grabbed wave picture had been on the screen when the grab began. A picture that
//   differs from the previous grab's came on the screen after that grab began, so it is on
//   average half the time between the two grabs old; a repeated picture keeps the value of the
//   grab that first showed it (the visual age counts the time since). A game draws at least 30
//   frames a second, so a longer gap between grabs tells no more than one of kLongestGap.
// - how long after the decision the press goes out (the input guard's tests and the send): as
//   long as the last hook press took, at most kLongestGap.
// Engine thread only.
#include <optional>

namespace engine {

class UnseenAge {
 public:
  static constexpr double kLongestGap = 1.0 / 30.0;

  // A grab that began at `captured_at`. `wave`: the frame shows a wave picture in the hook phase;
  // `repeat`: the same picture as the grab before. Gives the age to add to the frame's motion
  // age, 0.0 without a wave picture (which also forgets the grab before).
  double observe(double captured_at, bool wave, bool repeat);
  // A hook press went out at `sent_at` whose moment was `due_at` (the decision, or the planned
  // moment when that came later).
  void press_sent(double due_at, double sent_at);
  // Forgets the grab before (a new run of frames); the press's delay stays.
  void reset();

 private:
  std::optional<double> previous_grab_;
  double on_screen_ = 0.0;
  double send_delay_ = 0.0;
};

}  // namespace engine
