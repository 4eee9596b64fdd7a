// CatchVision::read: the title area read in the order the class comment gives.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "core/errors.h"
#include "core/json.h"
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

// The area in grey with its letters dark on a light ground.
cv::Mat dark_on_light(const cv::Mat& area, TitlePolarity letters) {
  cv::Mat grey;
  cv::cvtColor(area, grey, cv::COLOR_BGR2GRAY);
  if (letters == TitlePolarity::light_letters) cv::bitwise_not(grey, grey);
  cv::Mat shown;
  cv::cvtColor(grey, shown, cv::COLOR_GRAY2BGR);
  return shown;
}

// `reading` with the lines after its first `named` replaced by the first reading of the weight
// line that gives a weight, each picture of the line read with the Cyrillic, then the Latin unit;
// `reading` itself when none does.
TitleReading with_weight_line(TitleReading reading, std::size_t named, const std::vector<cv::Mat>& line,
                                    const std::vector<ScreenText*>& weight_engines) {
  const std::vector<platform::TextLine> name(reading.lines.begin(), reading.lines.begin() + static_cast<long>(named));
  for (const cv::Mat& shown : line) {
    for (ScreenText* weight_ocr : weight_engines) {
      std::vector<platform::TextLine> lines = name;
      for (platform::TextLine& read : weight_ocr->read(shown, 1.0)) lines.push_back(std::move(read));
      TitleReading with_weight = reading_of(std::move(lines));
      if (with_weight.found > reading.found) return with_weight;
    }
  }
  return reading;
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
  if (!best.fields["species"].is_null() && best.fields["kg"].is_null()) {
    const std::size_t named = name_lines(best.lines);
    const cv::Rect line = named > 0 ? weight_line(best.lines, named, area.size()) : cv::Rect();
    if (!line.empty()) best = with_weight_line(std::move(best), named, {kept(line), dark_on_light(area(line), letters)},
                                           {&weight_ocr_, &latin_weight_ocr_});
  }
  core::Json reading = std::move(best.fields);
  reading["read_text"] = best.text;
  return reading;
}

}  // namespace vision
