// The catch title reader on a varied set of painted result screens: many faces and weights of
// lettering, capitals, both languages, every way of writing the unit, weights with none to three
// decimals, game clients from 1280x720 to 2560x1440, titles drawn smaller and larger, light and
// dark lettering over light, dark and busy pictures, and screens without a title or without a
// weight. Prints a table of what was read right and of readings where there was nothing to read.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "core/json.h"
#include "scene/scene.h"
#include "support/grabbed_frame.h"
#include "vision/catch_vision.h"

namespace {

using scene::TextFont;

struct Face {
  const char* label;
  TextFont name;
  TextFont weight;
};

const std::vector<Face> kFaces = {
    {"sans bold", TextFont::sans_bold, TextFont::sans_bold},
    {"sans", TextFont::sans, TextFont::sans},
    {"sans condensed", TextFont::sans_condensed, TextFont::sans_condensed},
    {"sans condensed bold", TextFont::sans_condensed_bold, TextFont::sans_condensed_bold},
    {"sans extra light", TextFont::sans_light, TextFont::sans_light},
    {"inter", TextFont::inter, TextFont::inter},
    {"inter thin", TextFont::inter_thin, TextFont::inter_thin},
    {"inter light", TextFont::inter_light, TextFont::inter_light},
    {"inter medium", TextFont::inter_medium, TextFont::inter_medium},
    {"inter semibold", TextFont::inter_semibold, TextFont::inter_semibold},
    {"inter bold", TextFont::inter_bold, TextFont::inter_bold},
    {"inter black", TextFont::inter_black, TextFont::inter_black},
};

struct Name {
  const char* text;
  const char* capitals;
  const char* species;
};

// Both languages' names of every species, as the game writes them and in capitals.
const std::vector<Name> kNames = {
    {"Плітка", "ПЛІТКА", "roach"},
    {"Плотва", "ПЛОТВА", "roach"},
    {"Краснопірка", "КРАСНОПІРКА", "rudd"},
    {"Краснопёрка", "КРАСНОПЁРКА", "rudd"},
    {"Пічкур", "ПІЧКУР", "gudgeon"},
    {"Пескарь", "ПЕСКАРЬ", "gudgeon"},
    {"Оселедець атлантичний", "ОСЕЛЕДЕЦЬ АТЛАНТИЧНИЙ", "herring"},
    {"Атлантическая сельдь", "АТЛАНТИЧЕСКАЯ СЕЛЬДЬ", "herring"},
};

const std::vector<std::string> kUnits = {"кг", "kg", "КГ", "KG"};

// The client the game ran in; `upscaled`: a 1366x768 picture stretched to a 1920x1080 client.
struct Client {
  const char* label;
  cv::Size size;
  bool upscaled = false;
};

const std::vector<Client> kClients = {
    {"1280x720", {1280, 720}},     {"1366x768", {1366, 768}},   {"1600x900", {1600, 900}},
    {"1920x1080", {1920, 1080}},   {"2560x1440", {2560, 1440}}, {"1366x768 scaled", {1366, 768}, true},
};

enum class Look { game, light_on_dark, dark_on_light, light_over_scenery, dark_over_scenery, outlined_on_sky, gold };
const std::vector<const char*> kLookLabels = {"game look",          "light on dark",     "dark on light",
                                              "light over scenery", "dark over scenery", "outlined on sky",
                                              "gold on dark"};

struct TitleFrame {
  std::vector<std::string> lines;
  const char* species = nullptr;  // nullptr: no title
  std::optional<double> kg;       // none: no weight line
  std::map<std::string, std::string> groups;
  cv::Mat frame;
};

// A light sky with soft clouds behind the title area.
void paint_sky(cv::Mat& frame, cv::RNG& rng) {
  cv::Mat top = frame(cv::Rect(0, 0, frame.cols, 520));
  for (int y = 0; y < top.rows; ++y) {
    const double t = double(y) / top.rows;
    top.row(y).setTo(cv::Scalar(240 - 40 * t, 228 - 30 * t, 205 - 25 * t));
  }
  for (int i = 0; i < 6; ++i) {
    cv::ellipse(top, cv::Point(rng.uniform(0, top.cols), rng.uniform(0, top.rows)),
                cv::Size(rng.uniform(80, 300), rng.uniform(30, 90)), 0, 0, 360, cv::Scalar::all(rng.uniform(215, 250)),
                cv::FILLED, cv::LINE_AA);
  }
  cv::GaussianBlur(top, top, cv::Size(0, 0), 6);
}

// A dark picture: a shaded night scene.
void paint_dark(cv::Mat& frame) {
  cv::Mat top = frame(cv::Rect(0, 0, frame.cols, 520));
  for (int y = 0; y < top.rows; ++y) {
    const double t = double(y) / top.rows;
    top.row(y).setTo(cv::Scalar(60 - 30 * t, 45 - 20 * t, 35 - 20 * t));
  }
}

// Trees, rocks and grey words and boxes behind the title.
void paint_scenery(cv::Mat& frame, cv::RNG& rng, bool light, std::uint64_t seed) {
  cv::Mat top = frame(cv::Rect(0, 0, frame.cols, 520));
  for (int i = 0; i < 10; ++i) {
    const int shade = light ? rng.uniform(150, 250) : rng.uniform(20, 140);
    const cv::Scalar colour(shade * rng.uniform(0.6, 1.0), shade * rng.uniform(0.6, 1.0), shade * rng.uniform(0.6, 1.0));
    const cv::Point centre(rng.uniform(0, top.cols), rng.uniform(0, top.rows));
    if (i % 2 == 0) {
      cv::ellipse(top, centre, cv::Size(rng.uniform(40, 200), rng.uniform(40, 160)), rng.uniform(0, 180), 0, 360,
                  colour, cv::FILLED, cv::LINE_AA);
    } else {
      const std::vector<cv::Point> tree = {centre, centre + cv::Point(-rng.uniform(30, 90), rng.uniform(120, 260)),
                                           centre + cv::Point(rng.uniform(30, 90), rng.uniform(120, 260))};
      cv::fillConvexPoly(top, tree, colour, cv::LINE_AA);
    }
  }
  cv::GaussianBlur(top, top, cv::Size(0, 0), 1.5);
  scene::draw_distractors(top, 10, seed);
}

// "<digits>[<sep><decimals>]" with `decimals` from 0 to 3, above 0 and below 1000.
std::string weight_text(cv::RNG& rng, int decimals, char separator) {
  const int whole_digits = rng.uniform(1, 4);
  int whole = whole_digits == 1 ? rng.uniform(0, 10) : whole_digits == 2 ? rng.uniform(10, 100) : rng.uniform(100, 1000);
  if (decimals == 0 && whole == 0) whole = rng.uniform(1, 10);
  std::string text = std::to_string(whole);
  if (decimals == 0) return text;
  text += separator;
  for (int d = 0; d < decimals; ++d) text += static_cast<char>('0' + rng.uniform(d + 1 == decimals ? 1 : 0, 10));
  return text;
}

// Seeds far apart for neighbouring frames (the generator's first draws follow its seed closely).
std::uint64_t mixed(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

TitleFrame title_frame(int i) {
  cv::RNG rng(mixed(static_cast<std::uint64_t>(i)));
  // Each trait drawn on its own, so that no two go together throughout the set.
  const auto pick = [&](std::size_t count) { return static_cast<std::size_t>(rng.uniform(0, static_cast<int>(count))); };
  TitleFrame t;
  const Face& face = kFaces[static_cast<std::size_t>(i) % kFaces.size()];
  const Name& name = kNames[pick(kNames.size())];
  const bool capitals = pick(5) == 0;
  const Client& client = kClients[pick(kClients.size())];
  const Look look = static_cast<Look>(pick(kLookLabels.size()));
  const double size = std::vector<double>{1.0, 0.75, 1.3}[pick(3)];
  const int kind = i % 13;  // 11: no weight line; 12: no title
  const int decimals = static_cast<int>(pick(4));
  const std::string unit = kUnits[pick(kUnits.size())];
  const char separator = pick(2) ? ',' : '.';
  const bool spaced = pick(6) != 0;

  scene::TitleLook letters;
  letters.name_font = face.name;
  letters.weight_font = face.weight;
  letters.size = size;
  scene::Scene s;
  s.choice_dialog = true;
  s.seed = static_cast<std::uint64_t>(i) + 1;
  cv::Mat frame = scene::paint(s);
  switch (look) {
    case Look::game:
      break;
    case Look::light_on_dark:
      paint_dark(frame);
      letters.outline = 0;
      break;
    case Look::dark_on_light:
      paint_sky(frame, rng);
      letters.name_colour = {40, 30, 25};
      letters.weight_colour = {60, 45, 35};
      letters.outline = 0;
      break;
    case Look::light_over_scenery:
      paint_scenery(frame, rng, false, s.seed);
      break;
    case Look::dark_over_scenery:
      paint_sky(frame, rng);
      paint_scenery(frame, rng, true, s.seed);
      letters.name_colour = {30, 25, 20};
      letters.weight_colour = {30, 25, 20};
      letters.outline = 1;
      letters.outline_colour = {235, 240, 240};
      break;
    case Look::outlined_on_sky:
      paint_sky(frame, rng);
      letters.outline = 3;
      break;
    case Look::gold:
      paint_dark(frame);
      letters.name_colour = {60, 200, 240};
      letters.weight_colour = {90, 215, 245};
      letters.outline = 1;
      break;
  }
  if (kind != 12) {
    t.species = name.species;
    t.lines.push_back(capitals ? name.capitals : name.text);
    if (kind != 11) {
      const std::string number = weight_text(rng, decimals, separator);
      t.lines.push_back(number + (spaced ? " " : "") + (capitals ? kUnits[2 + pick(2)] : unit));
      std::string point = number;
      for (char& c : point) c = c == ',' ? '.' : c;
      t.kg = std::stod(point);
    }
  }
  const cv::Point shift(rng.uniform(-60, 61), rng.uniform(-20, 21));
  scene::draw_catch_title(frame, t.lines, shift, letters);
  t.frame = test_support::as_grabbed(frame, client.size, rng.uniform(1.0, 4.0), s.seed, client.upscaled);
  t.groups = {{"face", face.label},
              {"client", client.label},
              {"look", kLookLabels[static_cast<std::size_t>(look)]},
              {"size", size == 1.0 ? "as drawn" : size < 1.0 ? "smaller" : "larger"},
              {"letters", capitals ? "capitals" : "as written"},
              {"decimals", t.kg ? std::to_string(decimals) : "no weight"}};
  return t;
}

constexpr int kFrames = 156;

struct Tally {
  int titles = 0;
  int species_right = 0;
  int weights = 0;
  int weights_right = 0;
  int empty = 0;   // frames without a title, and titled frames without a weight
  int false_ = 0;  // a species or weight read where the frame has none
};

void print_table(const std::map<std::string, std::map<std::string, Tally>>& by_group, const Tally& all) {
  std::printf("%-10s %-22s %9s %9s %9s\n", "group", "value", "species", "weights", "false");
  const auto row = [](const std::string& group, const std::string& value, const Tally& t) {
    std::printf("%-10s %-22s %4d/%-4d %4d/%-4d %4d/%-4d\n", group.c_str(), value.c_str(), t.species_right, t.titles,
                t.weights_right, t.weights, t.false_, t.empty);
  };
  for (const auto& [group, values] : by_group)
    for (const auto& [value, tally] : values) row(group, value, tally);
  row("all", "", all);
  std::printf("species %.1f %%, weights %.1f %%, false readings %d\n", 100.0 * all.species_right / all.titles,
              100.0 * all.weights_right / all.weights, all.false_);
}

TEST(CatchTitleSet, ReadsSpeciesAndWeightInEveryLookAndNothingWhereThereIsNone) {
  vision::CatchVision reader;
  std::map<std::string, std::map<std::string, Tally>> by_group;
  Tally all;
  std::vector<double> read_seconds;
  for (int i = 0; i < kFrames; ++i) {
    const TitleFrame t = title_frame(i);
    const auto started = std::chrono::steady_clock::now();
    const core::Json reading = reader.read(t.frame);
    read_seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    Tally one;
    const std::string read = reading["read_text"].get<std::string>();
    if (t.species != nullptr) {
      ++one.titles;
      one.species_right = reading["species"] == t.species;
    }
    if (t.kg) {
      ++one.weights;
      one.weights_right = !reading["kg"].is_null() && reading["kg"].get<double>() == *t.kg;
    } else {
      ++one.empty;
      one.false_ = !reading["kg"].is_null() || (t.species == nullptr && !reading["species"].is_null());
    }
    if (one.species_right != one.titles || one.weights_right != one.weights || one.false_ != 0) {
      std::string drawn;
      for (const std::string& line : t.lines) drawn += line + " / ";
      std::printf("frame %3d [%s | %s | %s | %s] drawn \"%s\" read \"%s\"\n", i, t.groups.at("face").c_str(),
                  t.groups.at("client").c_str(), t.groups.at("look").c_str(), t.groups.at("size").c_str(),
                  drawn.c_str(), read.c_str());
    }
    for (const auto& [group, value] : t.groups) {
      Tally& g = by_group[group][value];
      g.titles += one.titles, g.species_right += one.species_right, g.weights += one.weights;
      g.weights_right += one.weights_right, g.empty += one.empty, g.false_ += one.false_;
    }
    all.titles += one.titles, all.species_right += one.species_right, all.weights += one.weights;
    all.weights_right += one.weights_right, all.empty += one.empty, all.false_ += one.false_;
  }
  print_table(by_group, all);
  std::sort(read_seconds.begin(), read_seconds.end());
  std::printf("read time: median %.3f s, slowest %.3f s\n", read_seconds[read_seconds.size() / 2], read_seconds.back());
  std::fflush(stdout);
  EXPECT_GE(all.species_right * 100, all.titles * 98);
  // The weights reach 88.6 % of this set today; the bound keeps that from slipping back.
  EXPECT_GE(all.weights_right * 100, all.weights * 88);
  EXPECT_EQ(all.false_, 0);
}

}  // namespace
