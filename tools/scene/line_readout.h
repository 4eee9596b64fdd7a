#pragma once
// The line-length readout of the hook minigame: "C.Cm/M.Mm" in bright neutral grey on a dark
// plate above the bite line, and below it the lock label (a closed or open padlock before the
// word "LOCK"). Drawn glyph by glyph so that every character but the full stop, 'm' and '/'
// included, is a tall glyph (13 to 32 rows) standing on one baseline, with 3 columns between the
// glyphs; the full stop is a dot of at most 6 x 7 on the baseline.
//
// Geometry relative to the hook word's anchor (x, y): the readout box covers rows y-128 .. y-89
// and columns x+30 .. x+279, the label box rows y-88 .. y-58 and columns x+20 .. x+299; one plate
// lies behind both.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <opencv2/core/mat.hpp>

namespace scene {

// Boxes relative to the hook anchor.
inline const cv::Rect kReadoutBox{30, -128, 250, 40};
inline const cv::Rect kLockLabelBox{20, -88, 280, 31};
// The part of the label box that the lock templates are cut from (padlock and word).
inline const cv::Rect kLockTemplateBox{26, -85, 104, 25};
inline const cv::Rect kReadoutPlate{12, -134, 296, 80};

// A Hershey face at a scale and stroke thickness. A lower-case 'm' lower than 17 rows is stretched
// to 17, and the slash is drawn as high as the digits, standing on the baseline.
struct ReadoutFont {
  int face;
  double scale;
  int thickness;
};
// The HUD's font and two neighbours of other design and size.
extern const std::array<ReadoutFont, 3> kReadoutFonts;

// Brightness of text and plate. `night`: the usual dark plate. `daylight`: a light plate that the
// fixed threshold takes for text (only thresholds above it separate the glyphs). `dim`: text too
// dark for any brightness threshold, seen only by its local contrast.
enum class ReadoutLight { night, daylight, dim };

struct LineReadout {
  std::string text = "12.5m/150.0m";
  bool locked = true;
  bool label = true;  // draw the lock label
  ReadoutLight light = ReadoutLight::night;
  int font = 0;                // index into kReadoutFonts
  cv::Point text_shift{0, 0};  // moves the text inside its box
};

// Draws the plate, the readout and the label at the hook anchor onto a BGR reference frame;
// whatever falls outside the frame is left out.
void draw_line_readout(cv::Mat& frame, cv::Point hook_anchor, const LineReadout& readout);

// The text as white-on-black coverage (8-bit, anti-aliased), every glyph standing on the picture's
// bottom row, and each glyph's coverage box in it.
struct ReadoutText {
  cv::Mat coverage;
  std::vector<cv::Rect> glyphs;
};
ReadoutText render_readout_text(std::string_view text, const ReadoutFont& font);

// Text and plate grey levels of a light.
struct ReadoutGreys {
  int text;
  int plate;
};
ReadoutGreys readout_greys(ReadoutLight light);

}  // namespace scene
