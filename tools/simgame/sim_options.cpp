#include "sim_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

#include "rules/rod_rules.h"

namespace simgame {

const char* const kUsage =
    "usage: ng_sim_gameprocess [--display NAME] [--x N] [--y N] [--width N] [--height N]\n"
    "                          [--image PNG | --color RRGGBB] [--log PATH] [--title TEXT] [--focus]\n"
    "       ng_sim_gameprocess --play [window options] [--seed N] [--noise SIGMA] [--jitter-ms MS]\n"
    "                          [--distractors N] [--inventory-full] [--screenshots DIR] [--stats]\n"
    "                          [--ring-speed PX_PER_S] [--cast-tolerance PX]\n"
    "                          [--wave-speed-min PX_PER_S] [--wave-speed-max PX_PER_S]\n"
    "                          [--hook-tolerance COLUMNS] [--bite-delay-min S] [--bite-delay-max S]\n"
    "                          [--line-speed M_PER_S] [--marker-speed PX_PER_S]\n"
    "                          [--progress-fill PER_S] [--progress-drain PER_S] [--deaf-bites N,N...]\n"
    "       ng_sim_gameprocess --render STATE --out PNG [--width N] [--height N] [--seed N]\n"
    "                          [--noise SIGMA] [--distractors N] [--inventory-full]\n"
    "  STATE: ready, water, cast_power, waiting, bite, reel, result, needs, offer, trap, title, loss,\n"
    "         inventory, warning, menu, list or tooltip\n"
    "  rod: --rod [--bait N] [--line-snaps-at N] [--stock PART=NAME|NAME...] [--trash-rows N]\n"
    "  --chores: every chore within about three minutes; the chore options adjust it\n";

namespace {

bool parse_int(const std::string& text, int& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

bool parse_int_in(const std::string& text, int& out, int low, int high) {
  int value = 0;
  if (!parse_int(text, value) || value < low || value > high) return false;
  out = value;
  return true;
}

bool parse_seed(const std::string& text, std::uint64_t& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

// A finite decimal number within [low, high]; `above_low` excludes low itself.
bool parse_number(const std::string& text, double& out, double low, double high = 1e9, bool above_low = false) {
  const char* end = text.data() + text.size();
  double value = 0.0;
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) return false;
  if (value < low || (above_low && value == low) || value > high) return false;
  out = value;
  return true;
}

bool parse_color(const std::string& text, std::array<int, 3>& out) {
  if (text.size() != 6) return false;
  for (int i = 0; i < 3; ++i) {
    const char* begin = text.data() + 2 * i;
    auto [ptr, ec] = std::from_chars(begin, begin + 2, out[i], 16);
    if (ec != std::errc() || ptr != begin + 2) return false;
  }
  return true;
}

constexpr int kIntMax = std::numeric_limits<int>::max();

// "V,V,...": each value as `parse_one` takes it; `out` unchanged when any is refused.
template <typename T, typename ParseOne>
bool parse_list(const std::string& text, std::vector<T>& out, ParseOne parse_one) {
  std::vector<T> values;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t comma = text.find(',', begin);
    T value{};
    if (!parse_one(text.substr(begin, comma - begin), value)) return false;
    values.push_back(value);
    if (comma == std::string::npos) break;
    begin = comma + 1;
  }
  out = std::move(values);
  return true;
}

// "S,S,...": one or more times in seconds, none negative.
bool parse_times(const std::string& text, std::vector<double>& out) {
  return parse_list(text, out, [](const std::string& one, double& t) { return parse_number(one, t, 0.0); });
}

bool parse_render(SimOptions& o, const std::string& value) {
  for (const ChoreState& c : kChoreStates)
    if (value == c.name) {
      o.render = c.stage;
      o.render_chore = c.name;
      return true;
    }
  return (o.render = stage_from_name(value)).has_value();
}

// "PART=NAME|NAME|...": the stock the equipment menu lists for one part, in that order; nothing
// after "=" leaves the part without stock.
bool parse_stock(const std::string& text, RodSettings& rod) {
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos) return false;
  const std::string part = text.substr(0, equals);
  std::size_t index = 0;
  while (index < RodRules::kParts.size() && part != RodRules::kParts[index]) ++index;
  if (index == RodRules::kParts.size()) return false;
  std::vector<std::string> items;
  for (std::size_t begin = equals + 1; begin < text.size();) {
    const std::size_t bar = std::min(text.find('|', begin), text.size());
    if (bar == begin || bar + 1 == text.size()) return false;  // an empty name
    items.push_back(text.substr(begin, bar - begin));
    begin = bar + 1;
  }
  rod.stock[index] = std::move(items);
  return true;
}

bool take_chore_value(SimOptions& o, const std::string& name, const std::string& value) {
  ChoreSettings& c = o.chores;
  if (name == "--food-rate") return parse_number(value, c.needs.food_rate, 0.0);
  if (name == "--water-rate") return parse_number(value, c.needs.water_rate, 0.0);
  if (name == "--need-low") return parse_number(value, c.needs.low, 0.0, 100.0);
  if (name == "--food") return parse_int_in(value, c.needs.food, 0, kIntMax);
  if (name == "--water") return parse_int_in(value, c.needs.water, 0, kIntMax);
  if (name == "--offers-at") return parse_times(value, c.offers.at);
  if (name == "--offer-expire") return parse_number(value, c.offers.expire_seconds, 0.0, 1e9, true);
  if (name == "--traps-at") return parse_times(value, c.trap.at);
  if (name == "--catch-kg") {
    // "KG,KG,...": the weights of the catch titles in turn, each above nothing.
    c.catch_titles = parse_times(value, c.catch_kg) &&
                     std::all_of(c.catch_kg.begin(), c.catch_kg.end(), [](double kg) { return kg > 0.0; });
    return c.catch_titles;
  }
  if (name == "--lose-every") {
    c.loss_messages = parse_int_in(value, o.rules.lose_every, 1, kIntMax);
    return c.loss_messages;
  }
  if (name == "--bag-full-at") return parse_int_in(value, c.bag.full_at, 0, kIntMax);
  if (name == "--backpack-free") return parse_int_in(value, c.bag.backpack_free, 0, 60);
  if (name == "--pocket-fish") return parse_int_in(value, c.bag.pocket_fish, 0, 240);
  if (name == "--bait") return parse_int_in(value, c.rod.bait, 0, kIntMax);
  if (name == "--line-snaps-at") return parse_int_in(value, c.rod.line_snaps_at, 0, kIntMax);
  if (name == "--stock") return parse_stock(value, c.rod);
  if (name == "--trash-rows") return parse_int_in(value, c.rod.trash_rows, 0, 100);
  return false;
}

// "N,N,...": whole numbers of at least 1.
bool parse_counts(const std::string& text, std::vector<int>& out) {
  return parse_list(text, out, [](const std::string& one, int& n) { return parse_int_in(one, n, 1, kIntMax); });
}

// The options that take a value; false for an unknown name or a refused value.
bool take_value(SimOptions& o, const std::string& name, const std::string& value) {
  RulesSettings& r = o.rules;
  if (name == "--display") o.display = value;
  else if (name == "--x") return parse_int(value, o.x);
  else if (name == "--y") return parse_int(value, o.y);
  else if (name == "--width") return parse_int(value, o.width) && o.width > 0;
  else if (name == "--height") return parse_int(value, o.height) && o.height > 0;
  else if (name == "--image") o.image = value;
  else if (name == "--color") return parse_color(value, o.color);
  else if (name == "--log") o.log = value;
  else if (name == "--title") o.title = value;
  else if (name == "--seed") return parse_seed(value, r.seed);
  else if (name == "--noise") return parse_number(value, o.noise, 0.0, 100.0);
  else if (name == "--jitter-ms") return parse_number(value, o.jitter_ms, 0.0, 1000.0);
  else if (name == "--distractors") return parse_int_in(value, o.distractors, 0, 1000);
  else if (name == "--screenshots") o.screenshots = value;
  else if (name == "--ring-speed") return parse_number(value, r.ring_speed, 0.0, 1e9, true);
  else if (name == "--cast-tolerance") return parse_int_in(value, r.cast_tolerance, 0, kIntMax);
  else if (name == "--wave-speed-min") return parse_number(value, r.wave_speed_min, 0.0, 1e9, true);
  else if (name == "--wave-speed-max") return parse_number(value, r.wave_speed_max, 0.0, 1e9, true);
  else if (name == "--hook-tolerance") return parse_int_in(value, r.hook_tolerance, 0, kIntMax);
  else if (name == "--bite-delay-min") return parse_number(value, r.bite_delay_min, 0.0);
  else if (name == "--bite-delay-max") return parse_number(value, r.bite_delay_max, 0.0);
  else if (name == "--line-speed") return parse_number(value, r.line_speed, 0.0, 1e9, true);
  else if (name == "--marker-speed") return parse_number(value, r.marker_speed, 0.0);
  else if (name == "--progress-fill") return parse_number(value, r.progress_fill, 0.0);
  else if (name == "--progress-drain") return parse_number(value, r.progress_drain, 0.0);
  else if (name == "--deaf-bites") return parse_counts(value, r.deaf_bites);
  else if (name == "--render") return parse_render(o, value);
  else if (name == "--out") o.out = value;
  else if (name == "--fps") return parse_int_in(value, o.fps, 1, 1000);
  else if (name == "--scene-change-at") return parse_number(value, o.scene_change_at, 0.0);
  else return take_chore_value(o, name, value);
  return true;
}

// The flags that take no value; false for another name.
bool take_flag(SimOptions& o, const std::string& name) {
  if (name == "--focus") o.focus = true;
  else if (name == "--play") o.play = true;
  else if (name == "--inventory-full") o.rules.inventory_full = true;
  else if (name == "--stats") o.stats = true;
  else if (name == "--needs") o.chores.needs.on = true;
  else if (name == "--catch-titles") o.chores.catch_titles = true;
  else if (name == "--bag") o.chores.bag.on = true;
  else if (name == "--rod") o.chores.rod.on = true;
  else if (name == "--chores") {
    // Applied before every other option (parse_options), so that any of them adjusts the preset.
  } else return false;
  return true;
}

// Whether "--chores" stands among the arguments as a flag (not as the value of another option).
bool has_chores_flag(const std::vector<std::string>& args) {
  SimOptions scratch;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--chores") return true;
    if (!take_flag(scratch, args[i])) ++i;  // skips the option's value
  }
  return false;
}

}  // namespace

ChoreSettings chores_preset() {
  ChoreSettings c;
  // Food runs low after 40 s and water after 50 s; the single food item is gone after one use, so
  // the next low spell meets an empty slot.
  c.needs = {true, 1.75, 1.4, 30.0, 1, 3};
  c.offers.at = {20.0, 75.0, 135.0};
  c.trap.at = {30.0, 105.0};
  // Every third kept fish fills the pockets: the full band asks for a transfer about every half
  // minute, and the backpack has room for several minutes of them.
  c.bag = {true, 3, 40, 0};
  c.catch_titles = true;
  c.loss_messages = true;
  // The rod wears out: the eighth cast uses the last bait, every forced loss (kPresetLoseEvery)
  // takes the hook, and the second fish lost snaps the line, which only the menu's message names.
  // The stock lists other items before the wanted ones and holds hooks for a long run.
  c.rod.on = true;
  c.rod.bait = 8;
  c.rod.line_snaps_at = 2;
  c.rod.stock[3].insert(c.rod.stock[3].end(), 5, "Гачок №12");
  return c;
}

std::optional<Stage> stage_from_name(const std::string& name) {
  for (Stage s :
       {Stage::ready, Stage::water, Stage::cast_power, Stage::waiting, Stage::bite, Stage::reel, Stage::result})
    if (stage_name(s) == name) return s;
  return std::nullopt;
}

std::optional<SimOptions> parse_options(const std::vector<std::string>& args, std::string& error) {
  SimOptions o;
  if (has_chores_flag(args)) {
    o.chores = chores_preset();
    o.rules.lose_every = kPresetLoseEvery;
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& name = args[i];
    if (take_flag(o, name)) continue;
    if (i + 1 >= args.size()) {
      error = "missing value after " + name;
      return std::nullopt;
    }
    const std::string& value = args[++i];
    if (!take_value(o, name, value)) {
      error = "bad option " + name + " " + value;
      return std::nullopt;
    }
  }
  if (o.rules.wave_speed_min > o.rules.wave_speed_max) {
    error = "--wave-speed-min is above --wave-speed-max";
    return std::nullopt;
  }
  if (o.rules.bite_delay_min > o.rules.bite_delay_max) {
    error = "--bite-delay-min is above --bite-delay-max";
    return std::nullopt;
  }
  if (o.render.has_value() != !o.out.empty()) {
    error = "--render and --out go together";
    return std::nullopt;
  }
  return o;
}

}  // namespace simgame
