// The three numeric readers of the line-length readout on painted and composed crops: the
// fixed-threshold reader, the daylight vote and the local-contrast reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/json.h"
#include "line_test_support.h"
#include "vision/line/fixed_reader.h"
#include "vision/line/glyph_cut.h"
#include "vision/line/line_ocr.h"

namespace vision {
namespace {

using line_test::compose;
using line_test::Piece;
using line_test::pieces_of;
using line_test::text_of;
using scene::ReadoutLight;

const GlyphBank& bank() { return line_test::assets_reader().bank(); }

struct Condition {
  const char* name;
  double noise;
  cv::Size window;
};
const Condition kConditions[] = {{"reference", 0.0, {1920, 1080}},
                                 {"noise", 4.0, {1920, 1080}},
                                 {"1280x720", 0.0, {1280, 720}},
                                 {"1280x720 noise", 4.0, {1280, 720}}};

struct Readout {
  std::string text;       // as painted
  std::string canonical;  // as the contrast reader rebuilds it
  double current, maximum;
};
const Readout kReadouts[] = {{"12.5m/150.0m", "12.5m/150.0m", 12.5, 150.0},
                             {"3.0m/50.0m", "3.0m/50.0m", 3.0, 50.0},
                             {"03.5m/050.0m", "3.5m/50.0m", 3.5, 50.0}};

TEST(LineReaders, PaintedReadoutsReadBackThroughTheReaderOfTheirLight) {
  for (const Readout& r : kReadouts)
    for (const Condition& c : kConditions)
      for (const ReadoutLight light : {ReadoutLight::night, ReadoutLight::daylight, ReadoutLight::dim}) {
        scene::LineReadout readout;
        readout.text = r.text;
        readout.light = light;
        const cv::Mat frame = line_test::painted_frame(readout, line_test::kAnchor, c.noise, c.window);
        const cv::Mat crop = line_test::readout_crop(frame);
        SCOPED_TRACE(r.text + " " + c.name + " light " + std::to_string(static_cast<int>(light)));

        const auto fixed = read_numbers_fixed_threshold(bank(), crop);
        const NumericReading daylight = daylight_numbers(bank(), crop);
        const NumericReading contrast = contrast_numbers(bank(), crop);
        // Night text reads everywhere; daylight text only above the light plate; dim text only by
        // its local contrast.
        EXPECT_EQ(text_of(fixed), light == ReadoutLight::night ? r.text : "");
        EXPECT_EQ(text_of(daylight.numbers), light == ReadoutLight::dim ? "" : r.text) << daylight.detail.dump();
        if (light != ReadoutLight::daylight) {
          ASSERT_TRUE(contrast.numbers) << contrast.detail.dump();
          EXPECT_EQ(text_of(contrast.numbers), r.canonical);
          EXPECT_EQ(contrast.numbers->at("current"), r.current);
          EXPECT_EQ(contrast.numbers->at("maximum"), r.maximum);
        }
        if (fixed) {
          EXPECT_EQ(*fixed, (core::Json{{"current", r.current}, {"maximum", r.maximum}, {"text", r.text}}));
        }
      }
}

TEST(LineReaders, EveryReadoutFontReads) {
  for (int font = 1; font < static_cast<int>(scene::kReadoutFonts.size()); ++font)
    for (const Readout& r : kReadouts) {
      scene::LineReadout readout;
      readout.text = r.text;
      readout.font = font;
      const cv::Mat crop = line_test::readout_crop(line_test::painted_frame(readout));
      EXPECT_EQ(text_of(read_numbers_fixed_threshold(bank(), crop)), r.text) << font;
      EXPECT_EQ(text_of(daylight_numbers(bank(), crop).numbers), r.text) << font;
      EXPECT_EQ(text_of(contrast_numbers(bank(), crop).numbers), r.canonical) << font;
    }
}

// A speck of `pixels` bright pixels (1 to 3) at the crop's top right.
void add_speck(cv::Mat& crop, int pixels) {
  const cv::Point at(crop.cols - 6, 2);
  const cv::Point offsets[] = {{0, 0}, {1, 0}, {0, 1}};
  for (int i = 0; i < pixels; ++i) crop.at<cv::Vec3b>(at + offsets[i]) = cv::Vec3b(232, 232, 232);
}

TEST(LineReaders, FixedReaderNeedsNineToEighteenComponents) {
  const cv::Size wide(340, 40);
  struct Case {
    std::string text;
    int speck;
    std::string read;
  };
  const std::vector<Case> cases{
      {"1.0m/2.0", 0, ""},                              // 8 components
      {"1.0m/2.0m", 0, "1.0m/2.0m"},                    // 9
      {"1.0m/1234567890.0m", 0, "1.0m/1234567890.0m"},  // 18
      {"1.0m/1234567890.0m", 2, "1.0m/1234567890.0m"},  // a speck of 2 pixels is not counted
      {"1.0m/1234567890.0m", 3, ""},                    // one of 3 is: 19
      {"1.0m/12345678901.0m", 0, ""},                   // 19
  };
  for (const Case& c : cases) {
    cv::Mat crop = compose(pieces_of(c.text, 2), false, 26, wide);
    add_speck(crop, c.speck);
    EXPECT_EQ(text_of(read_numbers_fixed_threshold(bank(), crop)), c.read) << c.text << " " << c.speck;
  }
}

// The '0' of the readout font as a hard mask stretched to exactly width x height.
Piece stretched_zero(int width, int height) {
  const cv::Mat soft = pieces_of("0")[0].coverage;
  const cv::Mat hard = soft >= 128;
  cv::Mat stretched;
  cv::resize(hard(cv::boundingRect(hard)), stretched, cv::Size(width, height), 0, 0, cv::INTER_NEAREST);
  return {stretched};
}

TEST(LineReaders, OneOversizedComponentRefusesTheFixedReading) {
  struct Case {
    int width, height;
    std::string read;
  };
  for (const Case& c : {Case{26, 36, "10.5m/150.0m"}, Case{27, 36, ""}, Case{26, 37, ""}}) {
    std::vector<Piece> pieces = pieces_of("1");
    pieces.push_back(stretched_zero(c.width, c.height));
    for (Piece& p : pieces_of(".5m/150.0m")) pieces.push_back(std::move(p));
    const cv::Mat crop = compose(pieces, true, 26, {250, 40}, 38);
    EXPECT_EQ(text_of(read_numbers_fixed_threshold(bank(), crop)), c.read) << c.width << "x" << c.height;
  }
}

TEST(LineReaders, EmptyAndTextlessCrops) {
  const cv::Mat empty;
  EXPECT_EQ(daylight_numbers(bank(), empty).detail, (core::Json{{"reason", "empty_numeric_crop"}}));
  EXPECT_EQ(contrast_numbers(bank(), empty).detail, (core::Json{{"reason", "empty_numeric_crop"}}));
  EXPECT_FALSE(read_numbers_fixed_threshold(bank(), empty));

  const cv::Mat plate(40, 250, CV_8UC3, cv::Scalar(40, 30, 20));
  const NumericReading daylight = daylight_numbers(bank(), plate);
  const NumericReading contrast = contrast_numbers(bank(), plate);
  EXPECT_FALSE(daylight.numbers);
  EXPECT_FALSE(contrast.numbers);
  EXPECT_EQ(daylight.detail, (core::Json{{"reason", "numeric_consensus_missing"}, {"reads", core::Json::array()}}));
  EXPECT_EQ(contrast.detail, (core::Json{{"reason", "numeric_contrast_missing"}, {"reads", core::Json::array()}}));
}

TEST(LineReaders, DaylightVotesCountTheThresholdsThatSeeTheText) {
  // Hard-edged text of grey 185 passes the thresholds 170 and 180; of grey 175 only 170.
  std::vector<Piece> pieces = pieces_of("12.5m/150.0m");
  for (Piece& p : pieces) p.grey = 185;
  NumericReading two = daylight_numbers(bank(), compose(pieces, true));
  EXPECT_EQ(text_of(two.numbers), "12.5m/150.0m");
  EXPECT_EQ(two.detail, (core::Json{{"reason", "numeric_consensus"},
                                    {"method", "daylight_threshold_vote"},
                                    {"votes", 2},
                                    {"thresholds", {170, 180}}}));

  for (Piece& p : pieces) p.grey = 175;
  NumericReading one = daylight_numbers(bank(), compose(pieces, true));
  EXPECT_FALSE(one.numbers);
  EXPECT_EQ(
      one.detail,
      (core::Json{{"reason", "numeric_consensus_missing"},
                  {"reads", {{{"current", 12.5}, {"maximum", 150.0}, {"text", "12.5m/150.0m"}, {"threshold", 170}}}}}));
}

TEST(LineReaders, VoteOutcomes) {
  const ThresholdRead a170{12.5, 150.0, "12.5m/150.0m", 170};
  const ThresholdRead a180{12.5, 150.0, "012.5m/150.0m", 180};
  const ThresholdRead a190{12.5, 150.0, "12.5m/150.0m", 190};
  const ThresholdRead b200{12.3, 150.0, "12.3m/150.0m", 200};

  NumericReading agreed = daylight_vote({a170, a180});
  EXPECT_EQ(*agreed.numbers, (core::Json{{"current", 12.5}, {"maximum", 150.0}, {"text", "12.5m/150.0m"}}));
  EXPECT_EQ(agreed.detail["thresholds"], (core::Json{170, 180}));
  // No majority: three reads of one pair and one of another disagree.
  NumericReading split = daylight_vote({a170, a180, a190, b200});
  EXPECT_FALSE(split.numbers);
  EXPECT_EQ(split.detail["reason"], "numeric_thresholds_disagree");
  EXPECT_EQ(split.detail["reads"].size(), 4u);
  EXPECT_EQ(split.detail["reads"][3],
            (core::Json{{"current", 12.3}, {"maximum", 150.0}, {"text", "12.3m/150.0m"}, {"threshold", 200}}));
  EXPECT_EQ(daylight_vote({b200}).detail["reason"], "numeric_consensus_missing");

  NumericReading single = contrast_vote({ThresholdRead{3.5, 50.0, "03.5m/050.0m", 16}});
  EXPECT_EQ(*single.numbers, (core::Json{{"current", 3.5}, {"maximum", 50.0}, {"text", "3.5m/50.0m"}}));
  EXPECT_EQ(single.detail, (core::Json{{"reason", "numeric_local_contrast"},
                                       {"method", "local_contrast_glyphs"},
                                       {"votes", 1},
                                       {"reads", {{3.5, 50.0, 16}}}}));
  NumericReading differing = contrast_vote({a170, b200});
  EXPECT_FALSE(differing.numbers);
  EXPECT_EQ(differing.detail, (core::Json{{"reason", "numeric_contrast_disagreement"},
                                          {"reads", {{12.5, 150.0, 170}, {12.3, 150.0, 200}}}}));
  EXPECT_EQ(contrast_vote({}).detail["reason"], "numeric_contrast_missing");
}

// "12.5m/1" and "50.0m" with `middle` between them, hard-edged so that gaps are exact.
cv::Mat split_readout(std::vector<Piece> middle, int gap_after_middle = 3) {
  std::vector<Piece> pieces = pieces_of("12.5m/1");
  for (Piece& p : middle) pieces.push_back(std::move(p));
  std::vector<Piece> tail = pieces_of("50.0m");
  tail[0].gap_before = gap_after_middle;
  for (Piece& p : tail) pieces.push_back(std::move(p));
  return compose(pieces, true);
}

TEST(LineReaders, GapsAndStrayBoxesBetweenCharacters) {
  // A box 10 rows high is neither a dot nor a tall glyph: the daylight reader joins its neighbours,
  // while the contrast reader marks the 9 columns around it as a gap.
  const cv::Mat bar = split_readout({line_test::block(3, 10)});
  EXPECT_EQ(text_of(daylight_numbers(bank(), bar).numbers), "12.5m/150.0m");
  EXPECT_FALSE(contrast_numbers(bank(), bar).numbers);

  // 8 empty columns are no gap yet; 9 are.
  EXPECT_EQ(text_of(contrast_numbers(bank(), split_readout({}, 8)).numbers), "12.5m/150.0m");
  const NumericReading wide = contrast_numbers(bank(), split_readout({}, 9));
  EXPECT_FALSE(wide.numbers);
  EXPECT_EQ(wide.detail["reason"], "numeric_contrast_missing");
  EXPECT_EQ(text_of(daylight_numbers(bank(), split_readout({}, 9)).numbers), "12.5m/150.0m");
}

TEST(LineReaders, DotOverATallBoxCountsOnlyForTheDaylightReader) {
  // A 3 x 2 dot right under the last "0", near enough to the baseline to be a dot.
  cv::Mat crop = compose(pieces_of("12.5m/150.0m"));
  const auto boxes = sorted_components(fixed_threshold_mask(crop), 3);
  const GlyphBox& zero = boxes.at(10);
  for (int dy : {1, 2})
    for (int dx : {-1, 0, 1})
      crop.at<cv::Vec3b>(zero.bottom() + dy, zero.left + zero.width / 2 + dx) = cv::Vec3b(232, 232, 232);

  EXPECT_FALSE(read_numbers_fixed_threshold(bank(), crop));
  const NumericReading daylight = daylight_numbers(bank(), crop);
  EXPECT_EQ(daylight.detail, (core::Json{{"reason", "numeric_consensus_missing"}, {"reads", core::Json::array()}}));
  const NumericReading contrast = contrast_numbers(bank(), crop);
  EXPECT_EQ(text_of(contrast.numbers), "12.5m/150.0m");
  EXPECT_EQ(contrast.detail["votes"], 5);
}

}  // namespace
}  // namespace vision
