#include "tasks/rod_catalogue.h"

#include <algorithm>

#include <unicode/uchar.h>

#include "core/json.h"
#include "core/text.h"

namespace tasks {
namespace {

constexpr std::array<std::string_view, PART_COUNT> PART_NAMES = {"reel", "line", "sinker", "hook", "bait"};
constexpr std::size_t MAX_ITEM_LENGTH = 80;
constexpr double SIMILAR_ENOUGH = 0.77;
constexpr std::size_t SHORTEST_SIMILAR = 5;

// Python's str.isspace: the White_Space property plus the separators U+001C..U+001F.
bool is_python_space(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)) || (c >= 0x1C && c <= 0x1F); }

bool is_decimal_digit(char32_t c) { return u_isdigit(static_cast<UChar32>(c)) != 0; }

// str.strip(): Unicode white space off both ends.
std::u32string strip(std::u32string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && is_python_space(text[begin])) ++begin;
  while (end > begin && is_python_space(text[end - 1])) --end;
  return std::u32string(text.substr(begin, end - begin));
}

// Every maximal run of decimal digits, left to right.
std::vector<std::u32string> digit_runs(std::u32string_view text) {
  std::vector<std::u32string> runs;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!is_decimal_digit(text[i])) {
      ++i;
      continue;
    }
    std::size_t start = i;
    while (i < text.size() && is_decimal_digit(text[i])) ++i;
    runs.emplace_back(text.substr(start, i - start));
  }
  return runs;
}

bool is_known_number(std::string_view number) {
  return std::find(KNOWN_NUMBERS.begin(), KNOWN_NUMBERS.end(), number) != KNOWN_NUMBERS.end();
}

// Recognition turns "№" into "NQ" or "N2" (either case); put the sign back where a digit follows.
std::u32string repair_numero_sign(std::u32string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const bool sign = (text[i] == U'N' || text[i] == U'n') && i + 2 < text.size() &&
                      (text[i + 1] == U'Q' || text[i + 1] == U'q' || text[i + 1] == U'2') &&
                      is_decimal_digit(text[i + 2]);
    if (sign) {
      out.push_back(U'\u2116');
      i += 2;
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

// The bait names that recognition misreads most, matched by tokens of their folded text.
struct BaitTokens {
  std::string_view folded;
  std::array<std::string_view, 3> tokens;
};
constexpr std::array<BaitTokens, 2> BAIT_TOKENS = {{
    {"червоничервяки", {"червяки", "червияки", "наживкачервяк"}},
    {"хлиб", {"хлб", "хлиб", "хлеб"}},
}};

std::string without_ascii_digits(std::string text) {
  std::erase_if(text, [](char c) { return c >= '0' && c <= '9'; });
  return text;
}

}  // namespace

std::string_view part_name(Part part) { return PART_NAMES[static_cast<std::size_t>(part)]; }

std::optional<Part> part_from_name(std::string_view name) {
  for (Part part : PARTS) {
    if (part_name(part) == name) return part;
  }
  return std::nullopt;
}

const std::array<std::vector<std::string_view>, PART_COUNT> CATALOG = {{
    {"Котушка \u00ABІржаве відро\u00BB", "Котушка \u00ABГоляк\u00BB", "Котушка \u00ABСтрумковий бігун\u00BB",
     "Котушка \u00ABЗмотай\u00BB", "Котушка \u00ABНюхач волосіні\u00BB", "Котушка \u00ABФіш ар ас\u00BB"},
    {"Волосінь \u00ABШнурок\u00BB", "Волосінь \u00ABДешевка\u00BB", "Волосінь \u00ABСтавок\u00BB",
     "Волосінь \u00ABКомпакт\u00BB"},
    {"Грузило 25г", "Грузило 50г", "Грузило 250г"},
    {"Гачок \u211616", "Гачок \u211614", "Гачок \u211612", "Гачок \u211610", "Гачок \u21168", "Гачок \u21166",
     "Гачок \u21164", "Гачок \u21162"},
    {"Кукурудза", "Хліб", "Червоні черв\u2019яки", "Шматочки пічкура", "Шматочки креветки", "Шматочки молюска"},
}};

const std::vector<std::string_view>& catalog_items(Part part) { return CATALOG[static_cast<std::size_t>(part)]; }

const std::array<PartLabels, 2> LABELS = {{
    {"uk", {"Котушка", "Волосінь", "Грузило", "Гачок", "Наживка"}},
    {"ru", {"Катушка", "Леска", "Грузило", "Крючок", "Наживка"}},
}};

std::optional<std::string_view> part_label(std::string_view lang, Part part) {
  for (const PartLabels& entry : LABELS) {
    if (entry.lang == lang) return entry.labels[static_cast<std::size_t>(part)];
  }
  return std::nullopt;
}

const std::array<std::array<std::string_view, 2>, PART_COUNT> ALIASES = {{
    {"котуш", "катуш"},
    {"волос", "леск"},
    {"груз", "грузил"},
    {"гач", "крюч"},
    {"нажив", "наживк"},
}};

const std::vector<std::string> KNOWN_NUMBERS = [] {
  std::vector<std::string> numbers;
  for (const auto& items : CATALOG) {
    for (std::string_view name : items) {
      for (const std::u32string& run : digit_runs(core::decode_utf8_lossy(name))) {
        std::string number = core::encode_utf8(run);
        if (std::find(numbers.begin(), numbers.end(), number) == numbers.end()) {
          numbers.push_back(std::move(number));
        }
      }
    }
  }
  return numbers;
}();

const RodDefaults DEFAULT = {
    false,
    {"Котушка \u00ABГоляк\u00BB", "Волосінь \u00ABШнурок\u00BB", "Грузило 25г", "Гачок \u211612", "Кукурудза"},
    false,
    true,
};

RodProfile::RodProfile() {
  for (std::size_t i = 0; i < PART_COUNT; ++i) items[i] = std::string(DEFAULT.items[i]);
}

core::Json RodProfile::to_json() const {
  core::Json out = core::Json::object();
  out["enabled"] = enabled;
  for (Part part : PARTS) out[std::string(part_name(part))] = item(part);
  out["bait_any"] = bait_any;
  out["fallback_any"] = fallback_any;
  core::Json flags = core::Json::object();
  for (Part part : PARTS) flags[std::string(part_name(part))] = may_replace(part);
  out["replace"] = std::move(flags);
  return out;
}

RodProfile profile(const core::Json& stored) {
  RodProfile result;
  if (!stored.is_object()) return result;
  for (Part part : PARTS) {
    const core::Json* value = core::json_find(stored, part_name(part));
    if (value == nullptr || !value->is_string()) continue;
    const std::u32string name = strip(core::decode_utf8_lossy(value->get_ref<const std::string&>()));
    if (name.empty() || name.size() > MAX_ITEM_LENGTH) continue;
    std::string text = core::encode_utf8(name);
    // A name that folds to nothing would match every row of an item list.
    if (core::normalize(text).empty()) continue;
    result.items[static_cast<std::size_t>(part)] = std::move(text);
  }
  result.enabled = core::json_is_true(stored, "enabled");
  result.bait_any = core::json_is_true(stored, "bait_any");
  result.fallback_any =
      core::json_find(stored, "fallback_any") == nullptr || core::json_is_true(stored, "fallback_any");
  const core::Json* replace = core::json_find(stored, "replace");
  if (replace != nullptr && replace->is_object()) {
    for (const auto& [key, flag] : replace->items()) {
      if (const std::optional<Part> part = part_from_name(key)) {
        result.replace[static_cast<std::size_t>(*part)] = flag.is_boolean() && flag.get<bool>();
      }
    }
  }
  return result;
}

std::vector<std::string> observed_numbers(std::string_view observed) {
  std::vector<std::string> numbers;
  for (const std::u32string& run : digit_runs(repair_numero_sign(core::decode_utf8_lossy(observed)))) {
    std::string taken = core::encode_utf8(run);
    if (!is_known_number(taken)) {
      // The longest known tail wins: recognition tends to add a stray digit in front.
      for (std::size_t drop = 1; drop < run.size(); ++drop) {
        std::string tail = core::encode_utf8(std::u32string_view(run).substr(drop));
        if (is_known_number(tail)) {
          taken = std::move(tail);
          break;
        }
      }
    }
    numbers.push_back(std::move(taken));
  }
  return numbers;
}

bool item_matches(std::string_view wanted, std::string_view observed) {
  std::string a = core::normalize(wanted);
  std::string b = core::normalize(observed);
  for (const BaitTokens& bait : BAIT_TOKENS) {
    if (a != bait.folded) continue;
    for (std::string_view token : bait.tokens) {
      if (b.find(token) != std::string::npos) return true;
    }
  }
  const std::vector<std::u32string> wanted_numbers = digit_runs(core::decode_utf8_lossy(wanted));
  if (!wanted_numbers.empty()) {
    const std::vector<std::string> seen = observed_numbers(observed);
    for (const std::u32string& run : wanted_numbers) {
      if (std::find(seen.begin(), seen.end(), core::encode_utf8(run)) == seen.end()) return false;
    }
    a = without_ascii_digits(std::move(a));
    b = without_ascii_digits(std::move(b));
  }
  if (b.find(a) != std::string::npos) return true;
  return core::cp_length(a) >= SHORTEST_SIMILAR && core::gestalt_ratio(a, b) >= SIMILAR_ENOUGH;
}

std::vector<Part> missing_parts(std::string_view text) {
  const std::string line = core::normalize(text.substr(0, text.find('\n')));
  std::vector<Part> named;
  for (Part part : PARTS) {
    const auto& stems = ALIASES[static_cast<std::size_t>(part)];
    const bool found = std::any_of(stems.begin(), stems.end(), [&](std::string_view stem) {
      return line.find(core::normalize(stem)) != std::string::npos;
    });
    if (found) named.push_back(part);
  }
  return named;
}

}  // namespace tasks
