// CatchVision::read: the title area read in the order the class comment gives.
#include <algorithm>
#include <charconv>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "core/errors.h"
#include "core/json.h"
#include "core/text.h"
#include "vision/catch_vision.h"

namespace vision {
namespace {

const cv::Rect kTitleArea{270, 180, 1390, 250};
// How far below the name, in heights of the name's last line, the weight line is looked for when
// the name was read without any line under it.
constexpr double kWeightLineReach = 2.0;
// Room left round the words of a weight line, in heights of the line: the engine wants some
// ground round the letters.
constexpr double kLineMargin = 0.5;

// The characters of a weight line: digits, the separators and one script's unit letters.
const char* const kCyrillicWeight = "0123456789.,кгКГ";
const char* const kLatinWeight = "0123456789.,kgKG";

// Where the engine with the Latin unit stands among the weight engines.
constexpr std::size_t kLatinEngine = 1;

// The same letter looks alike in both scripts ("K" and "К"); an engine that knows both reads the
// unit as the script its language prefers, and "КG" is no unit. Each script gets its own engine.
std::unique_ptr<platform::TextRecognizer> weight_engine(const char* characters, bool latin) {
  platform::TextRecognizerOptions options;
  options.layout = platform::TextLayout::one_line;
  options.characters = characters;
  options.latin = latin;
  return platform::make_text_recognizer(options);
}

struct TitleReading {
  std::vector<platform::TextLine> lines;
  std::string text;
  core::Json fields;
  int found = 0;  // species and weight: how many of the two were read
};

TitleReading reading_of(std::vector<platform::TextLine> lines) {
  TitleReading reading{std::move(lines), {}, {}, 0};
  reading.text = plain(reading.lines);
  reading.fields = parse_catch(reading.text);
  reading.found = int(!reading.fields["species"].is_null()) + int(!reading.fields["kg"].is_null());
  return reading;
}

// How many of the first lines together name the species (0 when none do).
std::size_t name_lines(const std::vector<platform::TextLine>& lines) {
  for (std::size_t count = 1; count <= lines.size(); ++count) {
    const std::vector<platform::TextLine> first(lines.begin(), lines.begin() + static_cast<long>(count));
    if (!parse_catch(plain(first))["species"].is_null()) return count;
  }
  return 0;
}

struct Span {
  double left = 1e9, top = 1e9, right = 0.0, bottom = 0.0;
  void add(const platform::TextWord& word) {
    left = std::min(left, word.x), top = std::min(top, word.y);
    right = std::max(right, word.x + word.width), bottom = std::max(bottom, word.y + word.height);
  }
  double height() const { return bottom - top; }
};

// Where the weight line stands in a picture of `size`: the words of the line after the name with
// some room round them, or, when the name is the last line read, a band under it; empty when the
// words give no box.
cv::Rect weight_line(const std::vector<platform::TextLine>& lines, std::size_t named, cv::Size size) {
  const cv::Rect picture(cv::Point(), size);
  if (named < lines.size()) {
    Span line;
    for (const platform::TextWord& word : lines[named].words) line.add(word);
    if (line.height() <= 0.0) return {};
    const double margin = line.height() * kLineMargin;
    return cv::Rect(cv::Point(int(line.left - 2 * margin), int(line.top - margin)),
                    cv::Point(int(line.right + 2 * margin), int(line.bottom + margin))) &
           picture;
  }
  Span last, name;
  for (const platform::TextWord& word : lines[named - 1].words) last.add(word);
  for (std::size_t i = 0; i < named; ++i)
    for (const platform::TextWord& word : lines[i].words) name.add(word);
  if (last.height() <= 0.0) return {};
  return cv::Rect(0, int(name.bottom), size.width, int(last.height() * kWeightLineReach)) & picture;
}

// The height of the weight line's words (the name's last line when none was read under it).
double weight_line_height(const std::vector<platform::TextLine>& lines, std::size_t named) {
  Span line;
  for (const platform::TextWord& word : lines[std::min(named, lines.size() - 1)].words) line.add(word);
  return line.height();
}

// The area in grey with its letters dark on a light ground.
cv::Mat dark_on_light(const cv::Mat& area, TitlePolarity letters) {
  cv::Mat grey;
  cv::cvtColor(area, grey, cv::COLOR_BGR2GRAY);
  if (letters == TitlePolarity::light_letters) cv::bitwise_not(grey, grey);
  cv::Mat shown;
  cv::cvtColor(grey, shown, cv::COLOR_GRAY2BGR);
  return shown;
}

bool is_digit(char32_t c) { return c >= U'0' && c <= U'9'; }

// The length of the number at the start of `text`: digits with at most one point or comma between
// them; 0 when `text` does not start so.
std::size_t number_length(const std::u32string& text) {
  std::size_t end = 0, separators = 0;
  while (end < text.size() && (is_digit(text[end]) || text[end] == U'.' || text[end] == U',')) {
    separators += !is_digit(text[end]);
    ++end;
  }
  if (end == 0 || separators > 1 || !is_digit(text[0]) || !is_digit(text[end - 1])) return 0;
  return end;
}

// What follows the number of `text`, after at most one blank; nullopt when `text` does not start
// with a number.
std::optional<std::u32string> after_number(const std::string& utf8) {
  const std::u32string text = core::decode_utf8_lossy(utf8);
  std::size_t at = number_length(text);
  if (at == 0) return std::nullopt;
  if (at < text.size() && text[at] == U' ') ++at;
  return text.substr(at);
}

// Whether `text` is a weight and nothing else: a number, at most one blank, and the unit.
bool bare_weight(const std::string& text) {
  const std::optional<std::u32string> unit = after_number(text);
  if (!unit || unit->size() != 2) return false;
  const auto either = [](char32_t c, std::u32string_view cases) { return cases.find(c) != cases.npos; };
  return (either((*unit)[0], U"кК") && either((*unit)[1], U"гГ")) || (either((*unit)[0], U"kK") && either((*unit)[1], U"gG"));
}

// A weight engine knows only digits, separators and its unit's letters, so a line that it reads
// as a number followed by one or two of the unit's letters, the first a "k", can only be the
// number and the unit: the unit is written out whole. The engine often drops the unit's second
// letter or reads it as the first one's other case ("596К" for "596 KG").
void write_out_unit(platform::TextLine& line, bool latin) {
  const std::optional<std::u32string> unit = after_number(line.text);
  const std::u32string_view letters = latin ? U"kgKG" : U"кгКГ";
  if (!unit || unit->empty() || unit->size() > 2 || ((*unit)[0] != letters[0] && (*unit)[0] != letters[2])) return;
  if (unit->size() == 2 && letters.find((*unit)[1]) == letters.npos) return;
  const std::u32string text = core::decode_utf8_lossy(line.text);
  line.text = core::encode_utf8(std::u32string_view(text).substr(0, number_length(text))) + (latin ? " kg" : " кг");
}

// Whether the lines after the first `named` of `reading` hold a weight and nothing else.
bool weight_alone(const TitleReading& reading, std::size_t named) {
  std::string rest;
  for (std::size_t i = named; i < reading.lines.size(); ++i) rest += (rest.empty() ? "" : " ") + reading.lines[i].text;
  return !reading.fields["kg"].is_null() && bare_weight(rest);
}

// The number that the lines after the first `named` of `reading` start with, when they do.
std::optional<double> first_number(const TitleReading& reading, std::size_t named) {
  if (named >= reading.lines.size()) return std::nullopt;
  const std::u32string text = core::decode_utf8_lossy(reading.lines[named].text);
  std::string number = core::encode_utf8(std::u32string_view(text).substr(0, number_length(text)));
  if (number.empty()) return std::nullopt;
  std::replace(number.begin(), number.end(), ',', '.');
  double value = 0.0;
  std::from_chars(number.data(), number.data() + number.size(), value);
  return value;
}

// `reading` with the lines after its first `named` replaced by the weight line read again from
// each of its pictures. Each picture gives one vote: its reading by the engine with the Cyrillic
// unit, or, when that gives no weight, by the one with the Latin unit. The number that `reading`'s
// weight line starts with is the first vote, though without a unit it read. A weight that two
// votes give wins at once; otherwise the first picture's weight. `reading` itself when no
// picture gives a weight.
TitleReading with_weight_line(TitleReading reading, std::size_t named, const std::vector<cv::Mat>& line,
                              const std::vector<ScreenText*>& weight_engines) {
  const std::vector<platform::TextLine> name(reading.lines.begin(), reading.lines.begin() + static_cast<long>(named));
  const std::optional<double> read_first = first_number(reading, named);
  std::vector<TitleReading> votes;
  for (const cv::Mat& picture : line) {
    for (std::size_t engine = 0; engine < weight_engines.size(); ++engine) {
      std::vector<platform::TextLine> lines = name;
      for (platform::TextLine& read : weight_engines[engine]->read(picture, 1.0)) {
        write_out_unit(read, engine == kLatinEngine);
        lines.push_back(std::move(read));
      }
      TitleReading with_weight = reading_of(std::move(lines));
      if (with_weight.fields["kg"].is_null()) continue;
      if (read_first && with_weight.fields["kg"].get<double>() == *read_first) return with_weight;
      for (TitleReading& vote : votes)
        if (vote.fields["kg"] == with_weight.fields["kg"]) return std::move(vote);
      votes.push_back(std::move(with_weight));
      break;
    }
  }
  return votes.empty() ? reading : std::move(votes.front());
}

}  // namespace

CatchVision::CatchVision()
    : weight_ocr_([] { return weight_engine(kCyrillicWeight, false); }),
      latin_weight_ocr_([] { return weight_engine(kLatinWeight, true); }) {}

CatchVision::CatchVision(ScreenText::EngineMaker maker) : ocr_(maker), weight_ocr_(maker), latin_weight_ocr_(maker) {}

core::Json CatchVision::read(const cv::Mat& frame) {
  if (frame.cols != 1920 || frame.rows != 1080 || frame.type() != CV_8UC3) {
    throw core::CodedError("catch_frame_invalid", "the catch title is read from a 1920x1080 B,G,R frame");
  }
  const cv::Mat area = frame(kTitleArea);
  struct Picture {
    std::function<cv::Mat()> make;
    TitlePolarity letters;
  };
  const std::vector<Picture> pictures = {
      {[&] { return title_for_recognition(area, TitlePolarity::light_letters); }, TitlePolarity::light_letters},
      {[&] { return title_for_recognition(area, TitlePolarity::dark_letters); }, TitlePolarity::dark_letters},
      {[&] { return dark_on_light(area, TitlePolarity::light_letters); }, TitlePolarity::light_letters},
      {[&] { return cv::Mat(area); }, TitlePolarity::dark_letters},
  };
  TitleReading best;
  cv::Mat kept;
  TitlePolarity letters = TitlePolarity::light_letters;
  for (const Picture& picture : pictures) {
    const cv::Mat shown = picture.make();
    TitleReading reading = reading_of(ocr_.read(shown, 1.0));
    if (kept.empty() || reading.found > best.found) {
      best = std::move(reading);
      kept = shown;
      letters = picture.letters;
    }
    if (best.found == 2) break;
  }
  const std::size_t named = best.fields["species"].is_null() ? 0 : name_lines(best.lines);
  if (named > 0 && !weight_alone(best, named)) {
    const cv::Rect line = weight_line(best.lines, named, area.size());
    if (!line.empty()) {
      const double height = weight_line_height(best.lines, named);
      best = with_weight_line(std::move(best), named,
                              {kept(line), ink_on_ground(area, height, letters)(line), dark_on_light(area(line), letters), cv::Mat(area(line))},
                              {&weight_ocr_, &latin_weight_ocr_});
    }
  }
  core::Json reading = std::move(best.fields);
  reading["read_text"] = best.text;
  return reading;
}

}  // namespace vision
