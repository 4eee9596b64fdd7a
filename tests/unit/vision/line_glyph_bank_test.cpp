// The glyph bank: its checks when loaded, its classes, the glyph errors and the acceptance rules of
// the readers, the latter on given errors.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "platform/files.h"
#include "vision/line/glyph_acceptance.h"
#include "vision/line/glyph_bank.h"
#include "vision/npz.h"

namespace vision {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// One glyph per readout character, in the order given; glyph i has its first i + 1 pixels set.
struct BankArrays {
  std::vector<std::string> labels{"m", "/", "9", "8", "7", "6", "5", "4", "3", "2", "1", "0", "."};
  std::vector<float> glyphs;
  std::vector<double> ratios;

  BankArrays() {
    for (std::size_t i = 0; i < labels.size(); ++i) {
      for (int k = 0; k < kGlyphPixels; ++k) glyphs.push_back(k <= static_cast<int>(i) ? 1.0f : 0.0f);
      ratios.push_back(0.5);
    }
  }
  NpzArchive archive() const {
    const std::size_t n = labels.size();
    return {{"glyphs", NpyArray::of_floats({n, 28, 16}, glyphs)},
            {"labels", NpyArray::of_chars({n}, labels)},
            {"ratios", NpyArray::of_doubles({n}, ratios)}};
  }
};

void expect_refused(const NpzArchive& archive, const std::string& part) {
  try {
    GlyphBank::from_archive(archive, "bank.npz");
    ADD_FAILURE() << "accepted; expected a refusal naming " << part;
  } catch (const NpzError& e) {
    EXPECT_NE(std::string(e.what()).find("bank.npz: "), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
  }
}

TEST(LineGlyphBank, RefusesBanksThatCannotServeTheReadout) {
  const BankArrays good;
  const std::size_t n = good.labels.size();
  auto with = [&](const char* name, NpyArray array) {
    NpzArchive a = good.archive();
    for (auto& [key, value] : a)
      if (key == name) value = std::move(array);
    return a;
  };
  auto without = [&](const char* name) {
    NpzArchive a = good.archive();
    std::erase_if(a, [&](const auto& entry) { return entry.first == name; });
    return a;
  };
  expect_refused(without("glyphs"), "no array \"glyphs\"");
  expect_refused(without("labels"), "no array \"labels\"");
  expect_refused(without("ratios"), "no array \"ratios\"");
  expect_refused(with("glyphs", NpyArray::of_floats({n, 28, 15}, std::vector<float>(n * 28 * 15))), "(13, 28, 15)");
  expect_refused(with("glyphs", NpyArray::of_floats({n, 448}, good.glyphs)), "(13, 448)");
  expect_refused(with("labels", NpyArray::of_chars({n - 1}, {good.labels.begin(), good.labels.end() - 1})),
                 "labels must have the shape (13,)");
  expect_refused(with("ratios", NpyArray::of_doubles({n + 1}, std::vector<double>(n + 1, 0.5))),
                 "ratios must have the shape (13,)");
  std::vector<double> nan_ratio = good.ratios;
  nan_ratio[4] = std::nan("");
  expect_refused(with("ratios", NpyArray::of_doubles({n}, nan_ratio)), "ratio 4");
  std::vector<double> infinite_ratio = good.ratios;
  infinite_ratio[0] = kInf;
  expect_refused(with("ratios", NpyArray::of_doubles({n}, infinite_ratio)), "ratio 0");
  std::vector<std::string> no_m = good.labels;
  no_m[0] = "7";
  expect_refused(with("labels", NpyArray::of_chars({n}, no_m)), "no glyph labelled \"m\"");
  // Labels must be one-character texts, not numbers.
  EXPECT_THROW(GlyphBank::from_archive(with("labels", NpyArray::of_doubles({n}, good.ratios)), "bank.npz"), NpzError);
}

TEST(LineGlyphBank, LoadingNamesTheFileAndAcceptsAnyNumericGlyphType) {
  const auto folder = std::filesystem::temp_directory_path() / "qf_line_glyph_bank_test";
  std::filesystem::create_directories(folder);
  BankArrays arrays;
  NpzArchive archive = arrays.archive();
  std::vector<std::uint8_t> bytes(arrays.glyphs.begin(), arrays.glyphs.end());
  archive[0].second = NpyArray::of_bytes({arrays.labels.size(), 28, 16}, bytes);
  platform::write_atomic(folder / "bytes.npz", format_npz(archive, true));
  const GlyphBank bank = GlyphBank::load(folder / "bytes.npz");
  EXPECT_EQ(bank.size(), 13u);
  EXPECT_EQ(bank.glyphs(), arrays.glyphs);

  archive.pop_back();
  platform::write_atomic(folder / "short.npz", format_npz(archive));
  try {
    GlyphBank::load(folder / "short.npz");
    ADD_FAILURE() << "a bank without ratios was accepted";
  } catch (const NpzError& e) {
    EXPECT_NE(std::string(e.what()).find((folder / "short.npz").string()), std::string::npos);
  }
  std::filesystem::remove_all(folder);
}

TEST(LineGlyphBank, ClassesAscendByCodePointWithAscendingPositions) {
  BankArrays arrays;
  arrays.labels.push_back("0");  // a second "0" at position 13
  arrays.glyphs.resize(arrays.glyphs.size() + kGlyphPixels, 0.0f);
  arrays.ratios.push_back(0.25);
  const GlyphBank bank = GlyphBank::from_archive(arrays.archive(), "bank.npz");
  std::vector<std::string> order;
  for (const GlyphClass& c : bank.classes()) order.push_back(c.label);
  EXPECT_EQ(order, (std::vector<std::string>{".", "/", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "m"}));
  EXPECT_EQ(bank.classes()[2].indices, (std::vector<int>{11, 13}));
  EXPECT_EQ(bank.classes()[12].indices, (std::vector<int>{0}));
}

// A 28 x 16 glyph with the first `count` pixels set.
cv::Mat glyph_with(int count) {
  cv::Mat g(kGlyphRows, kGlyphColumns, CV_8UC1, cv::Scalar(0));
  for (int k = 0; k < count; ++k) g.ptr<uchar>()[k] = 1;
  return g;
}

TEST(LineGlyphBank, ErrorIsMeanDifferencePlusWeightedRatioDifference) {
  BankArrays arrays;
  const GlyphBank two_level = GlyphBank::from_archive(arrays.archive(), "bank.npz");
  std::vector<double> errors;
  two_level.errors(glyph_with(5), 0.75, errors);
  ASSERT_EQ(errors.size(), 13u);
  for (std::size_t i = 0; i < errors.size(); ++i) {
    const double differing = std::abs(static_cast<double>(i + 1) - 5.0);
    EXPECT_EQ(errors[i], differing / 448.0 + 0.12 * 0.25) << i;
  }

  // Glyph values between 0 and 1 are compared as they are.
  arrays.glyphs[0] = 0.25f;  // entry 0: its only pixel at a quarter
  const GlyphBank graded = GlyphBank::from_archive(arrays.archive(), "bank.npz");
  graded.errors(glyph_with(1), 0.5, errors);
  EXPECT_EQ(errors[0], 0.75 / 448.0);
  EXPECT_EQ(errors[1], 1.0 / 448.0);
  EXPECT_EQ(errors[12], 12.0 / 448.0);
}

TEST(LineGlyphBank, RankingTakesEachLabelsBestAndBreaksTiesByLabel) {
  BankArrays arrays;
  arrays.labels.push_back("0");
  arrays.glyphs.resize(arrays.glyphs.size() + kGlyphPixels, 0.0f);
  arrays.ratios.push_back(0.5);
  const GlyphBank bank = GlyphBank::from_archive(arrays.archive(), "bank.npz");
  // Positions: 0 "m", 1 "/", 2 "9", ..., 11 "0", 12 ".", 13 "0".
  std::vector<double> errors(14, 0.9);
  errors[13] = 0.10;  // the second "0" is the best of its label
  errors[2] = 0.10;   // "9" ties with "0": "0" ranks first
  errors[0] = 0.20;
  GlyphRank rank = bank.rank(errors);
  EXPECT_EQ(rank.label, "0");
  EXPECT_EQ(rank.error, 0.10);
  EXPECT_EQ(rank.runner_up, 0.10);

  errors[2] = 0.15;
  rank = bank.rank(errors);
  EXPECT_EQ(rank.label, "0");
  EXPECT_EQ(rank.runner_up, 0.15);
}

TEST(LineGlyphAcceptance, FixedReaderLimits) {
  struct Case {
    double error, runner_up;
    bool accepted;
  };
  const std::vector<Case> cases{
      {0.24, 0.5, true},  // the largest error accepted
      {std::nextafter(0.24, 1.0), 0.5, false},
      {0.25, 0.5, false},
      {0.125, 0.125 + 0.015625, false},  // margin 1/64 < 0.018
      {0.0, 0.018, true},                // margin exactly 0.018
      {0.0, std::nextafter(0.018, 0.0), false},
      // The margin is a double difference: 0.258 - 0.24 is 0.018000000000000016, while
      // 0.118 - 0.1 is 0.017999999999999988.
      {0.24, 0.258, true},
      {0.1, 0.118, false},
      {0.1, 0.1, false},  // a tie never passes the margin
      {0.2, kInf, true},  // a single label has no runner-up
  };
  for (const Case& c : cases) {
    GlyphRank rank{"5", c.error, c.runner_up};
    EXPECT_EQ(fixed_reader_accepts(rank), c.accepted) << c.error << " " << c.runner_up;
  }
}

TEST(LineGlyphAcceptance, FallbackTokensForDotsAndTallGlyphs) {
  struct Case {
    std::string label;
    double error, runner_up;
    bool dot;
    std::string token;
  };
  const std::vector<Case> cases{
      {".", 0.38, 0.5, true, "."},   {".", std::nextafter(0.38, 1.0), 0.5, true, "?"},
      {"7", 0.24, 0.5, false, "7"},  {"7", 0.25, 0.5, false, "?"},
      {"7", 0.0, 0.018, false, "7"}, {"7", 0.1, 0.11, false, "?"},  // margin too small
      {".", 0.1, 0.5, false, "?"},                                  // a tall box read as a full stop
      {"3", 0.1, 0.5, true, "?"},                                   // a dot read as a digit
      {"m", 0.3, 0.5, true, "?"},
  };
  for (const Case& c : cases) {
    GlyphRank rank{c.label, c.error, c.runner_up};
    EXPECT_EQ(fallback_token(rank, c.dot), c.token) << c.label << " " << c.error << " " << c.dot;
  }
}

}  // namespace
}  // namespace vision
