#pragma once
// The catch title of the result screen: species, weight and how well the name was read.
#include <optional>
#include <string_view>

#include <opencv2/core/mat.hpp>

#include "core/fish_table.h"
#include "core/json_fwd.h"
#include "vision/screen_text.h"

namespace vision {

// What the side-task host calls on the catch title reader.
class CatchReader {
 public:
  virtual ~CatchReader() = default;
  // {"species", "kg", "name_score", "read_text"} of a reference frame.
  virtual core::Json read(const cv::Mat& frame) = 0;
};

// Reads the title area of a 1920x1080 B,G,R reference frame with its own ScreenText objects.
//
// The area is read as the light lettering alone (title_for_recognition); when that reading does
// not give both a species and a weight, as the dark lettering alone, then as the area in grey
// turned over (light letters dark) and as it is shown; the first reading with the most of the two
// is kept. When it names a species but its lines below the name are not a weight alone (a number,
// at most one blank and the unit), the weight line (the line after the name, or the band under
// the name) is read again from four pictures of it: the kept picture, the letters apart from the
// ground (ink_on_ground), the grey line with dark letters, and the line as shown. Each picture is
// read by an engine that knows only digits, separators and the Cyrillic unit's letters, then by
// one with the Latin unit's letters; a number followed by one or two of those letters, the first
// a "k", has its unit written out whole. Two pictures giving the same weight decide at once, as
// does one giving the number that the kept reading's weight line starts with; otherwise the first
// picture's weight stands, and the kept reading when none gives a weight.
// "read_text" is the text kept, and the other fields are always its parse_catch.
class CatchVision final : public CatchReader {
 public:
  CatchVision();
  // Both engines from `maker` (tests).
  explicit CatchVision(ScreenText::EngineMaker maker);

  // {"species", "kg", "name_score", "read_text"}. Throws core::CodedError
  // "catch_frame_invalid" for a frame of another size or type; recognition failures pass through.
  core::Json read(const cv::Mat& frame) override;

 private:
  ScreenText ocr_;
  ScreenText weight_ocr_;
  ScreenText latin_weight_ocr_;
};

// The title area as the recognition engine is given it: the light lettering alone, black on
// white. The engine binarises the whole image with one threshold, so light patches of the picture
// behind the title (a bright sky, a grey box) would fall on the letters' side and swallow them.
// What stands above the picture behind it keeps only light detail as narrow as a letter's stroke
// and drops wider light areas and the picture's slow shading; the background is grown back from
// an erosion without crossing the letters' dark rims, so a letter touching a light patch keeps its
// ends. Half the contrast of the strongest stroke then parts the letters from dimmer marks of the
// picture, and an opening by a small disc drops the thinner lines of its words. Same size as `title_bgr`, 8-bit B,G,R.
// `dark_letters` does the same for dark lettering on a lighter picture.
enum class TitlePolarity { light_letters, dark_letters };
cv::Mat title_for_recognition(const cv::Mat& title_bgr, TitlePolarity polarity = TitlePolarity::light_letters);

// Black on white: the pixels lighter (`light_letters`) or darker than the smooth ground around
// them, for letters of `letter_height` pixels. Outlined light lettering over a light sky keeps
// its light strokes alone, without the rims and without the sky in the letters' counters.
cv::Mat ink_on_ground(const cv::Mat& area_bgr, double letter_height, TitlePolarity letters);

// {"species", "kg", "name_score"} of a recognised title (any text, possibly several lines).
core::Json parse_catch(std::string_view text);

// The parts of parse_catch, each pure.
struct NameMatch {
  const core::FishSpecies* species = nullptr;  // the best species, nullptr when nothing scored
  double score = 0.0;                          // its similarity, 0 to 1, unrounded
};
// The species whose alias is found in the folded text (1.0) or is most similar to one folded
// line; the first species and alias in table order wins a tie.
NameMatch best_name_match(std::string_view text);

// The first "<1-3 digits>[.,<1-3 digits>] кг|kg" (any case, white space allowed before the unit,
// no digit right before the number) as a number; std::nullopt when there is none.
std::optional<double> catch_weight(std::string_view text);

// The reading of a name match and a weight: the species only from a score of 0.76, the weight
// only above 0 and below 1000, the score rounded to 3 decimals.
core::Json catch_fields(const NameMatch& name, std::optional<double> kg);

}  // namespace vision
