#include "app/desktop_stats.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <ctime>
#include <limits>
#include <optional>
#include <vector>

#include "app/damaged_store.h"
#include "app/profile_store.h"
#include "core/fish_table.h"
#include "core/json.h"
#include "core/pyjson.h"
#include "core/pynum.h"
#include "platform/files.h"

namespace app {
namespace {

constexpr std::size_t kMaxSeen = 2000;
constexpr std::size_t kMaxTrophies = 10000;
constexpr std::size_t kMaxDays = 62;
// Times outside the years 1 to 9999 have no calendar date here.
constexpr double kFirstDateSecond = -62135596800.0;
constexpr double kLastDateSecond = 253402300799.0;

using core::Json;

// A counter's value: an integer that fits 64 bits, else 0.
long long counter_value(const Json* value) {
  if (value == nullptr || !value->is_number_integer()) return 0;
  if (value->is_number_unsigned() && value->get<std::uint64_t>() > static_cast<std::uint64_t>(LLONG_MAX)) {
    return 0;
  }
  return value->get<long long>();
}

long long saturating_add(long long a, long long b) {
  long long sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? LLONG_MAX : LLONG_MIN;
  return sum;
}

void add_to(Json& map, const std::string& name, long long value) {
  map[name] = saturating_add(counter_value(core::json_find(map, name)), value);
}

// Weight `kg` rounded to 3 decimals (integers stay integers), or nullopt when it is not a number.
std::optional<Json> rounded_weight(const Json* kg) {
  if (kg == nullptr || !core::json_is_number(*kg)) return std::nullopt;
  if (kg->is_number_integer()) return *kg;
  const double x = kg->get<double>();
  if (!std::isfinite(x)) return std::nullopt;
  return Json(core::round_places(x, 3));
}

// Sort key of a trophy entry: its weight, or -infinity for an entry without a usable weight.
double weight_key(const Json& item) {
  const Json* kg = core::json_find(item, "kg");
  if (kg == nullptr || !core::json_is_number(*kg)) return -std::numeric_limits<double>::infinity();
  const double x = kg->get<double>();
  return std::isnan(x) ? -std::numeric_limits<double>::infinity() : x;
}

// Member `name` of `map` as an array, replaced by an empty one when it is missing or not a list.
Json& array_member(Json& map, const char* name) {
  Json& member = map[name];
  if (!member.is_array()) member = Json::array();
  return member;
}

void keep_latest_days(Json& daily) {
  if (daily.size() <= kMaxDays) return;
  std::vector<std::string> dates;
  dates.reserve(daily.size());
  for (const auto& item : daily.items()) dates.push_back(item.key());
  std::sort(dates.begin(), dates.end());
  for (std::size_t i = 0; i + kMaxDays < dates.size(); ++i) daily.erase(dates[i]);
}

}  // namespace

std::string local_calendar_date(std::int64_t epoch_seconds) {
  const std::time_t t = static_cast<std::time_t>(epoch_seconds);
  std::tm local{};
  if (localtime_r(&t, &local) == nullptr) return {};
  char text[32];
  const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return std::string(text, n);
}

struct DesktopStats::State {
  core::Clock& clock;
  core::WallClock& wall;
  LocalDateFn local_date;
  std::filesystem::path path;
  std::filesystem::path trophy_path;
  Json total;
  Json session;
  Json trophy_data;
  std::optional<double> active_at;

  long long elapsed_seconds() const {
    return static_cast<long long>(std::max(0.0, std::trunc(clock.now() - *active_at)));
  }

  void write_total() const { platform::write_atomic(path, core::dumps(total)); }
  void write_trophies() const { platform::write_atomic(trophy_path, core::dumps(trophy_data)); }

  // Per-day counts rebuilt from the "at" times of the trophy entries.
  Json daily_from_trophies() const {
    Json daily = Json::object();
    const Json* items = core::json_find(trophy_data, "items");
    if (items == nullptr || !items->is_array()) return daily;
    for (const Json& item : *items) {
      const Json* at = core::json_find(item, "at");
      if (at == nullptr || !core::json_is_number(*at)) continue;
      const double seconds = std::floor(at->get<double>());
      if (!(seconds >= kFirstDateSecond && seconds <= kLastDateSecond)) continue;
      const std::string day = local_date(static_cast<std::int64_t>(seconds));
      if (day.empty()) continue;
      add_to(daily, day, 1);
    }
    return daily;
  }
};

DesktopStats::DesktopStats(core::Clock& clock, core::WallClock& wall, LocalDateFn local_date)
    : state_(std::make_unique<State>(State{clock, wall, std::move(local_date), {}, {}, {}, {}, {}, {}})) {
  State& s = *state_;
  const std::filesystem::path data = folder();
  s.path = data / "statistics.json";
  s.total = read_store(s.path, StoreForm::plain_json).value_or(Json::object());
  if (!s.total.contains("caught")) {
    s.total["caught"] = saturating_add(counter_value(core::json_find(s.total, "keep_actions")),
                                       counter_value(core::json_find(s.total, "release_actions")));
  }
  s.session = Json{{"attempts", 0},     {"transitions", 0},     {"caught", 0},
                   {"keep_actions", 0}, {"release_actions", 0}, {"seconds", 0}};
  s.trophy_path = data / "trophies.json";
  s.trophy_data = read_store(s.trophy_path, StoreForm::plain_json).value_or(Json{{"items", Json::array()}, {"seen", Json::array()}});
  const Json* daily = core::json_find(s.total, "daily");
  if (daily == nullptr || !daily->is_object()) s.total["daily"] = s.daily_from_trophies();
}

DesktopStats::~DesktopStats() = default;

void DesktopStats::active(bool enabled) {
  State& s = *state_;
  if (enabled) {
    if (!s.active_at) s.active_at = s.clock.now();
    return;
  }
  if (!s.active_at) return;
  const long long seconds = s.elapsed_seconds();
  s.active_at.reset();
  add("seconds", seconds);
}

void DesktopStats::add(const std::string& name, long long value) {
  State& s = *state_;
  add_to(s.session, name, value);
  add_to(s.total, name, value);
  s.write_total();
}

Json DesktopStats::daily() const {
  const Json* daily = core::json_find(state_->total, "daily");
  return daily != nullptr && daily->is_object() ? *daily : Json::object();
}

Json DesktopStats::values(bool total) const {
  const State& s = *state_;
  Json copy = Json::object();
  for (const auto& item : (total ? s.total : s.session).items()) {
    if (item.key() != "daily") copy[item.key()] = item.value();
  }
  if (s.active_at) add_to(copy, "seconds", s.elapsed_seconds());
  return copy;
}

bool DesktopStats::record_catch(const Json& event) {
  State& s = *state_;
  const std::string identifier = core::json_str(event, "catch_id");
  if (identifier.empty()) return false;
  if (const Json* seen = core::json_find(s.trophy_data, "seen"); seen != nullptr && seen->is_array()) {
    for (const Json& id : *seen) {
      if (id.is_string() && id.get_ref<const std::string&>() == identifier) return false;
    }
  }

  Json& seen = array_member(s.trophy_data, "seen");
  seen.push_back(identifier);
  if (seen.size() > kMaxSeen) seen.erase(seen.begin(), seen.begin() + static_cast<long>(seen.size() - kMaxSeen));

  const auto now_seconds = static_cast<std::int64_t>(std::trunc(s.wall.epoch_seconds()));
  Json& daily = s.total["daily"];
  if (!daily.is_object()) daily = Json::object();
  add_to(daily, s.local_date(now_seconds), 1);
  keep_latest_days(daily);

  add("caught");
  add(core::json_str(event, "action") == "release" ? "release_actions" : "keep_actions");

  Json& items = array_member(s.trophy_data, "items");
  const std::string species = core::json_str(event, "species");
  // The bounds hold for the stored, rounded weight: 999.9996 would be stored as 1000.0.
  const std::optional<Json> kg = rounded_weight(core::json_find(event, "kg"));
  if (core::is_fish_species(species) && kg && kg->get<double>() > 0 && kg->get<double>() < 1000) {
    const Json* action = core::json_find(event, "action");
    items.push_back(Json{{"id", identifier},
                         {"species", species},
                         {"kg", *kg},
                         {"action", action != nullptr ? *action : Json(nullptr)},
                         {"at", now_seconds}});
  }
  std::stable_sort(items.begin(), items.end(),
                   [](const Json& a, const Json& b) { return weight_key(a) > weight_key(b); });
  if (items.size() > kMaxTrophies) items.erase(items.begin() + kMaxTrophies, items.end());

  s.write_trophies();
  return true;
}

Json DesktopStats::trophies() const {
  const Json* items = core::json_find(state_->trophy_data, "items");
  return items != nullptr && items->is_array() ? *items : Json::array();
}

}  // namespace app
