#pragma once
// The readout text "C.Cm/M.Mm": one or more ASCII digits, a full stop and one digit, "m/", the
// same again and a final "m". Scanned by hand (the fallback readers need a look-behind).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vision {

struct ReadoutMatch {
  std::size_t begin = 0;     // of the whole match in the scanned text
  std::size_t end = 0;       // one past it
  std::string_view current;  // the first group, e.g. "012.5"
  std::string_view maximum;  // the second group

  std::string_view text(std::string_view scanned) const { return scanned.substr(begin, end - begin); }
};

// The readout pattern matching `text` as a whole.
std::optional<ReadoutMatch> full_readout_match(std::string_view text);

// Every non-overlapping match, left to right, that is neither preceded nor followed by a digit or
// "?": the fallback readers' token-string scan.
std::vector<ReadoutMatch> isolated_readout_matches(std::string_view tokens);

// The pair of a match as numbers, when maximum > 0 and current <= maximum + 0.05.
struct LinePair {
  double current = 0.0;
  double maximum = 0.0;
};
std::optional<LinePair> plausible_pair(const ReadoutMatch& match);
bool plausible(double current, double maximum);

}  // namespace vision
