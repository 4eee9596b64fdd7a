#include "vision/line/readout_pattern.h"

#include <charconv>
#include <system_error>

namespace vision {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The end of the digit run that starts at `pos` (pos itself when there is none).
std::size_t digits_end(std::string_view s, std::size_t pos) {
  while (pos < s.size() && is_digit(s[pos])) ++pos;
  return pos;
}

// One number group "\d+\.\d" at `pos`; its end, or npos. A greedy digit run never needs to give a
// digit back here: what follows it must be a full stop, which no digit is.
std::size_t number_group_end(std::string_view s, std::size_t pos) {
  const std::size_t run = digits_end(s, pos);
  if (run == pos || run + 1 >= s.size() || s[run] != '.' || !is_digit(s[run + 1])) return std::string_view::npos;
  return run + 2;
}

// "(\d+\.\d)m/(\d+\.\d)m" anchored at `pos`.
std::optional<ReadoutMatch> match_at(std::string_view s, std::size_t pos) {
  const std::size_t first = number_group_end(s, pos);
  if (first == std::string_view::npos || s.substr(first, 2) != "m/") return std::nullopt;
  const std::size_t second = number_group_end(s, first + 2);
  if (second == std::string_view::npos || s.substr(second, 1) != "m") return std::nullopt;
  return ReadoutMatch{pos, second + 1, s.substr(pos, first - pos), s.substr(first + 2, second - first - 2)};
}

bool blocks(char c) { return is_digit(c) || c == '?'; }

double decimal(std::string_view text) {
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  (void)end;
  (void)error;  // the groups are digit runs with one full stop: always a number
  return value;
}

}  // namespace

std::optional<ReadoutMatch> full_readout_match(std::string_view text) {
  auto match = match_at(text, 0);
  if (match && match->end == text.size()) return match;
  return std::nullopt;
}

std::vector<ReadoutMatch> isolated_readout_matches(std::string_view tokens) {
  std::vector<ReadoutMatch> matches;
  std::size_t pos = 0;
  while (pos < tokens.size()) {
    if (pos == 0 || !blocks(tokens[pos - 1])) {
      auto match = match_at(tokens, pos);
      if (match && (match->end == tokens.size() || !blocks(tokens[match->end]))) {
        matches.push_back(*match);
        pos = match->end;
        continue;
      }
    }
    ++pos;
  }
  return matches;
}

bool plausible(double current, double maximum) { return maximum > 0.0 && current <= maximum + 0.05; }

std::optional<LinePair> plausible_pair(const ReadoutMatch& match) {
  const LinePair pair{decimal(match.current), decimal(match.maximum)};
  if (!plausible(pair.current, pair.maximum)) return std::nullopt;
  return pair;
}

}  // namespace vision
