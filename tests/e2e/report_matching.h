#pragma once
// The worker's reports matched to what the game did: a report that nothing in the game's log
// explains is one the worker made up. Pure functions over times on the monotonic clock that the
// game's log and the test share, so that hand-made runs can test them.
#include <vector>

namespace e2e {

// A moment on a quick slot: the game's press that found the slot empty, or the worker's
// "slot_empty" report.
struct SlotMoment {
  double time;
  int slot;
};

// What the game logged on its quick slots: the presses that found a slot empty, every press, and
// the moments a need went low (on the slot that serves it). Each list in time order.
struct SlotLog {
  std::vector<SlotMoment> empty_presses;
  std::vector<SlotMoment> presses;
  std::vector<SlotMoment> lows;
};

// The "slot_empty" reports that the game's log does not explain. Counting from that slot's
// previous report (not after this one), a report is explained by a press of the game on the same
// slot that found it empty, or by what the worker reads an empty slot from: two presses on the
// slot and its need gone low again after the last of them. Reports in time order; gives the times
// of the unexplained ones.
std::vector<double> slot_empty_unexplained(const SlotLog& game, const std::vector<SlotMoment>& reports);

// How long after a loss message the worker may still report it: the watcher samples the screen
// until 20 s after the reeling that ended with the message.
inline constexpr double kLossWatchSeconds = 20.0;

// The "fish_loss" alerts that no loss message explains. An alert answers the game's last loss
// message shown before it, never an earlier one; that message must be at most `window` seconds
// older than the alert and not answered already. Both lists in time order; gives the times of the
// unexplained alerts.
std::vector<double> loss_alerts_unexplained(const std::vector<double>& messages, const std::vector<double>& alerts,
                                            double window = kLossWatchSeconds);

}  // namespace e2e
