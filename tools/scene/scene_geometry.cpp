#include "scene/scene_geometry.h"

#include <stdexcept>
#include <string>

namespace scene {
namespace {

struct WordSpec {
  std::string_view name;
  std::string_view text;
  cv::Size size;
  cv::Point anchor;
  bool daylight;
};

// One plate size for every word, as the game's HUD draws them. The cast-power anchor sits at the aiming-ring centre
// (960, 520) + (-148, +147).
const std::array<WordSpec, 5> kWords{{
    {"hook", "HOOK", {132, 30}, {810, 860}, false},
    {"reel", "REEL", {132, 30}, {835, 960}, false},
    {"cast", "CAST", {132, 30}, {890, 1010}, false},
    {"cast_power", "POWER", {132, 30}, {812, 667}, false},
    {"cast_power_day", "POWER", {132, 30}, {812, 667}, true},
}};

const WordSpec& spec(std::string_view word) {
  for (const auto& s : kWords)
    if (s.name == word) return s;
  throw std::invalid_argument("unknown HUD word: " + std::string(word));
}

}  // namespace

cv::Size word_size(std::string_view word) { return spec(word).size; }
cv::Point default_word_anchor(std::string_view word) { return spec(word).anchor; }
std::string_view word_text(std::string_view word) { return spec(word).text; }
bool word_is_daylight(std::string_view word) { return spec(word).daylight; }

}  // namespace scene
