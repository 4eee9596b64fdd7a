#pragma once
// The figures of a run with chores, read from the game's log (what happened) against the worker's
// events (what the worker said it did): catches, titles, needs, offers, trap, rod repairs, bag and
// fish-loss alerts. The chores end-to-end test prints them and checks the agreements.
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"

namespace e2e {

class FishingWorld;

struct ChoreFigures {
  // Catches: hooked fish, those caught, and the losses the game forced (apart from the others).
  int hooked = 0;
  int caught = 0;
  int forced_losses = 0;
  // Titles: catches whose "result" named the game's species and weight, those that named its
  // species, of the answered titles.
  int titles_right = 0;
  int species_right = 0;
  int titles_shown = 0;
  // Needs: low spells, presses that restored a need, the worker's "slot_empty" against presses on
  // an empty slot.
  int needs_low = 0;
  int needs_restored = 0;
  int slot_empty_reports = 0;
  int empty_slot_presses = 0;
  // The times (test seconds) of "slot_empty" reports without a press of the game on that empty slot.
  std::vector<double> slot_empty_unexplained;
  // Offers: declined by N of shown; accepted and expired; decline latency in seconds.
  int offers_shown = 0;
  int offers_declined = 0;
  int offers_other = 0;
  std::optional<double> decline_median_s;
  std::optional<double> decline_max_s;
  // Trap: rounds set of shown, good presses of presses; of the presses, the worker's cast presses
  // that arrived just after the strip came up, which the game took as trap presses.
  int traps_shown = 0;
  int traps_set = 0;
  int trap_presses = 0;
  int trap_good = 0;
  int trap_presses_by_cast = 0;
  // Rod: parts lost, parts fitted again, of them the profile's wanted item (the rest are
  // fallbacks); the time from a part's loss to its fitting, and from the pointer's arrival on a
  // list row to the worker's reading of the name its tooltip shows (parts read by text, not the
  // bait, which is known by its picture).
  int parts_lost = 0;
  int parts_fitted = 0;
  int wanted_fitted = 0;
  std::optional<double> repair_median_s;
  std::optional<double> ocr_read_median_s;
  // Bag: fish the game moved to the backpack, fish in the pockets before the first move.
  int fish_moved = 0;
  int pocket_fish_before = 0;
  // Fish loss: the worker's alerts of the game's loss messages.
  int loss_messages = 0;
  int loss_alerts = 0;
  // The times (test seconds) of alerts without a loss message of their own shortly before them.
  std::vector<double> loss_alerts_unexplained;

  // One line: "catch=9/10+1forced titles=9/9 needs=low2 restored1 empty1/1 ...".
  std::string text() const;
};

// The figures of the world's run so far: `rod_profile` names the wanted item of each part, and the
// game's pockets held `pocket_fish` fish at its start.
ChoreFigures chore_figures(const FishingWorld& world, const core::Json& rod_profile, int pocket_fish);

}  // namespace e2e
