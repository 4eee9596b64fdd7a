#include "chore_figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "core/pynum.h"
#include "fishing_world.h"
#include "report_matching.h"
#include "run_checks.h"
#include "run_figures.h"

namespace e2e {
namespace {

std::string seconds(const std::optional<double>& value) {
  if (!value) return "-";
  char text[32];
  std::snprintf(text, sizeof text, "%.2fs", *value);
  return text;
}

std::string of(int part, int whole) { return std::to_string(part) + "/" + std::to_string(whole); }

void count_catches(const GameLog& game, ChoreFigures& f) {
  for (const core::Json& hook : game.named("hook")) f.hooked += hook.value("hooked", false) ? 1 : 0;
  f.caught = game.caught();
  for (const core::Json& end : game.named("reel_end")) f.forced_losses += end.contains("forced") ? 1 : 0;
}

void count_titles(const FishingWorld& world, ChoreFigures& f) {
  const std::vector<core::Json> shown = world.game().named("catch");
  const std::vector<core::Json> results = events_named(world, "result");
  // A title still on screen when the run ended has no result yet: only answered catches count.
  const std::size_t answered = std::min(shown.size(), results.size());
  f.titles_shown = static_cast<int>(answered);
  for (std::size_t i = 0; i < answered; ++i) {
    const core::Json& kg = results[i]["kg"];
    const bool species = results[i]["species"] == shown[i]["species"];
    const bool weight = kg.is_number() && std::fabs(kg.get<double>() - shown[i].value("kg", -1.0)) < 1e-6;
    f.titles_right += species && weight ? 1 : 0;
    f.species_right += species ? 1 : 0;
  }
}

void count_needs(const FishingWorld& world, ChoreFigures& f) {
  f.needs_low = static_cast<int>(world.game().named("need_low").size());
  SlotLog game;
  for (const core::Json& used : world.game().named("slot_used")) {
    const bool had_item = used.value("had_item", false);
    (had_item ? f.needs_restored : f.empty_slot_presses) += 1;
    const SlotMoment press{used.value("time", 0.0), used.value("slot", 0)};
    game.presses.push_back(press);
    if (!had_item) game.empty_presses.push_back(press);
  }
  // Food is served by quick slot 1, water by slot 2.
  for (const core::Json& low : world.game().named("need_low"))
    game.lows.push_back({low.value("time", 0.0), low.value("need", "") == "food" ? 1 : 2});
  std::vector<SlotMoment> reports;
  for (const TimedEvent& e : timed_events_named(world, "needs"))
    if (e.event.value("event_name", "") == "slot_empty") reports.push_back({e.time, e.event.value("slot", 0)});
  f.slot_empty_reports = static_cast<int>(reports.size());
  f.slot_empty_unexplained = slot_empty_unexplained(game, reports);
}

void count_loss_alerts(const FishingWorld& world, ChoreFigures& f) {
  std::vector<double> messages;
  for (const core::Json& e : world.game().named("loss_message")) messages.push_back(e.value("time", 0.0));
  std::vector<double> alerts;
  for (const TimedEvent& e : timed_events_named(world, "fish_loss")) alerts.push_back(e.time);
  f.loss_messages = static_cast<int>(messages.size());
  f.loss_alerts = static_cast<int>(alerts.size());
  f.loss_alerts_unexplained = loss_alerts_unexplained(messages, alerts);
}

void count_offers(const GameLog& game, ChoreFigures& f) {
  f.offers_shown = static_cast<int>(game.named("offer_shown").size());
  std::vector<double> latency;
  for (const core::Json& offer : game.named("offer")) {
    if (offer.value("answer", "") == "declined") {
      ++f.offers_declined;
      latency.push_back(offer.value("after_s", 0.0));
    } else {
      ++f.offers_other;
    }
  }
  f.decline_median_s = median_or_none(latency);
  if (!latency.empty()) f.decline_max_s = *std::max_element(latency.begin(), latency.end());
}

// Whether the game's trap press at `pressed` was the worker's cast press: the strip came up at most
// one worker frame before the press arrived, and the worker had decided to cast on a frame taken
// before the strip showed, and sent that press within the same frame's time. While the strip is up
// the game gives every left press to the trap, so a cast already on its way is counted there; any
// real game does the same, and the worker could not have seen the strip yet.
bool cast_taken_by_trap(double pressed, const std::vector<double>& strip_starts, const std::vector<core::Json>& casts) {
  constexpr double kWorkerFrameSeconds = 0.1;
  const auto started = std::upper_bound(strip_starts.begin(), strip_starts.end(), pressed);
  if (started == strip_starts.begin() || pressed - *std::prev(started) > kWorkerFrameSeconds) return false;
  const double strip_start = *std::prev(started);
  return std::any_of(casts.begin(), casts.end(), [&](const core::Json& cast) {
    const double decided = cast.value("decision_monotonic", -1.0);
    return cast.value("sent", false) && cast.value("capture_monotonic", pressed) < strip_start && decided <= pressed &&
           pressed - decided <= kWorkerFrameSeconds;
  });
}

void count_trap(const FishingWorld& world, ChoreFigures& f) {
  const GameLog& game = world.game();
  std::vector<double> strip_starts;
  for (const core::Json& start : game.named("trap_start")) strip_starts.push_back(start.value("time", 0.0));
  f.traps_shown = static_cast<int>(strip_starts.size());
  for (const core::Json& end : game.named("trap_end")) f.traps_set += end.value("set", false) ? 1 : 0;
  std::vector<core::Json> casts;
  for (core::Json& record : sealed_diagnostics(world.data_folder()))
    if (record.value("event", "") == "cast_input") casts.push_back(std::move(record));
  for (const core::Json& click : game.named("trap_click")) {
    ++f.trap_presses;
    f.trap_good += click.value("good", false) ? 1 : 0;
    f.trap_presses_by_cast += cast_taken_by_trap(click.value("time", 0.0), strip_starts, casts) ? 1 : 0;
  }
}

// For each item name the worker read from a tooltip ("candidate" of a part other than the bait),
// the seconds from the game's last pointer motion before it, which put the pointer on the row.
std::vector<double> tooltip_reads(const FishingWorld& world) {
  std::vector<double> moved;
  for (const core::Json& e : world.game().named("motion")) moved.push_back(e.value("time", 0.0));
  std::vector<double> reads;
  for (const TimedEvent& e : timed_events_named(world, "equipment")) {
    if (e.event.value("event_name", "") != "candidate" || e.event.value("part", "") == "bait") continue;
    const auto after = std::upper_bound(moved.begin(), moved.end(), e.time);
    if (after != moved.begin()) reads.push_back(e.time - *(after - 1));
  }
  return reads;
}

void count_rod(const FishingWorld& world, const core::Json& rod_profile, ChoreFigures& f) {
  std::map<std::string, double> lost_at;
  std::vector<double> repairs;
  for (const core::Json& e : world.game().events()) {
    const std::string name = e.value("event", "");
    const std::string part = e.value("part", "");
    if (name == "part_lost") {
      ++f.parts_lost;
      lost_at[part] = e.value("time", 0.0);
    } else if (name == "equip") {
      ++f.parts_fitted;
      f.wanted_fitted += e.value("item", "") == rod_profile.value(part, std::string()) ? 1 : 0;
      if (const auto lost = lost_at.find(part); lost != lost_at.end()) {
        repairs.push_back(e.value("time", 0.0) - lost->second);
        lost_at.erase(lost);
      }
    }
  }
  f.repair_median_s = median_or_none(repairs);
  f.ocr_read_median_s = median_or_none(tooltip_reads(world));
}

void count_bag(const GameLog& game, int pocket_fish, ChoreFigures& f) {
  f.fish_moved = static_cast<int>(game.named("bag_move").size());
  f.pocket_fish_before = pocket_fish;
  for (const core::Json& e : game.events()) {
    const std::string name = e.value("event", "");
    if (name == "bag_move") break;
    if (name == "choice" && e.value("button", "") == "keep") ++f.pocket_fish_before;
  }
}

}  // namespace

std::string ChoreFigures::text() const {
  std::string out = "catch=" + of(caught, hooked - forced_losses) + "(+" + std::to_string(forced_losses) + " forced)";
  out += " titles=" + of(titles_right, titles_shown);
  out += " needs_low=" + std::to_string(needs_low) + " restored=" + std::to_string(needs_restored) +
         " slot_empty=" + of(slot_empty_reports, empty_slot_presses);
  out += " offers_declined=" + of(offers_declined, offers_shown) + " other=" + std::to_string(offers_other) +
         " decline_median=" + seconds(decline_median_s) + " decline_max=" + seconds(decline_max_s);
  out += " traps_set=" + of(traps_set, traps_shown) + " trap_good=" + of(trap_good, trap_presses) +
         " trap_presses_by_cast=" + std::to_string(trap_presses_by_cast);
  out += " repairs=" + of(parts_fitted, parts_lost) +
         " wanted/fallback=" + of(wanted_fitted, parts_fitted - wanted_fitted) +
         " repair_median=" + seconds(repair_median_s) + " ocr_read_median=" + seconds(ocr_read_median_s);
  out += " bag_moved=" + of(fish_moved, pocket_fish_before);
  out += " loss_alerts=" + of(loss_alerts, loss_messages);
  return out;
}

ChoreFigures chore_figures(const FishingWorld& world, const core::Json& rod_profile, int pocket_fish) {
  ChoreFigures f;
  const GameLog& game = world.game();
  count_catches(game, f);
  count_titles(world, f);
  count_needs(world, f);
  count_offers(game, f);
  count_trap(world, f);
  count_rod(world, rod_profile, f);
  count_bag(game, pocket_fish, f);
  count_loss_alerts(world, f);
  return f;
}

}  // namespace e2e
