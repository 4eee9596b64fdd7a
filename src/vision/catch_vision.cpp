#include "vision/catch_vision.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/json.h"
#include "core/pynum.h"
#include "core/text.h"

namespace vision {
namespace {

constexpr double kSpeciesScore = 0.76;
constexpr double kMaxKg = 1000.0;

}  // namespace

NameMatch best_name_match(std::string_view text) {
  const std::string folded = core::normalize(text);
  std::vector<std::u32string> folded_lines;
  for (const std::string& line : core::split_lines(text)) {
    folded_lines.push_back(core::decode_utf8_lossy(core::normalize(line)));
  }
  NameMatch best;
  for (const core::FishSpecies& species : core::fish_table()) {
    for (const std::string& alias : species.aliases) {
      const std::string token = core::normalize(alias);
      double value = 0.0;
      if (folded.find(token) != std::string::npos) {
        value = 1.0;
      } else {
        const std::u32string token_points = core::decode_utf8_lossy(token);
        for (const std::u32string& line : folded_lines) {
          value = std::max(value, core::gestalt_ratio(token_points, line));
        }
      }
      if (value > best.score) best = {&species, value};
    }
  }
  return best;
}

core::Json catch_fields(const NameMatch& name, std::optional<double> kg) {
  core::Json fields = core::Json::object();
  fields["species"] =
      name.species != nullptr && name.score >= kSpeciesScore ? core::Json(name.species->id) : core::Json(nullptr);
  fields["kg"] = kg && *kg > 0.0 && *kg < kMaxKg ? core::Json(*kg) : core::Json(nullptr);
  fields["name_score"] = core::round_places(name.score, 3);
  return fields;
}

core::Json parse_catch(std::string_view text) { return catch_fields(best_name_match(text), catch_weight(text)); }

}  // namespace vision
