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

// The "slot_empty" reports that no press on an empty slot explains. A report needs a press of the
// game on the same slot that found it empty, after that slot's previous report and not after this
// one; a press explains one report only. Both lists in time order; gives the times of the
// unexplained reports.
std::vector<double> slot_empty_unexplained(const std::vector<SlotMoment>& empty_presses,
                                           const std::vector<SlotMoment>& reports);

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
