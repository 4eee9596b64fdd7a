// The line-length reader: construction and its checks, the readout geometry at the hook anchor, the
// order of the numeric readers and the diagnostics of every outcome.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "core/errors.h"
#include "line_test_support.h"
#include "platform/files.h"
#include "vision/assets.h"
#include "vision/detection.h"
#include "vision/line/line_length_vision.h"

namespace vision {
namespace {

using line_test::kAnchor;
using line_test::painted_frame;

Detection hook_at(cv::Point p) { return Detection("hook", 0.9, p.x, p.y); }

class LineAssetsFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("qf_line_assets_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
    for (const char* name : {"line_digits.npz", "line_locked.png", "line_unlocked.png"})
      std::filesystem::copy_file(asset_path(name), folder_ / name);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  void write_template(const char* name, cv::Size size) {
    std::vector<uchar> png;
    cv::imencode(".png", cv::Mat(size, CV_8UC1, cv::Scalar(90)), png);
    platform::write_atomic(folder_ / name, std::string(png.begin(), png.end()));
  }
  std::filesystem::path folder_;
};

TEST_F(LineAssetsFolder, LabelTemplatesMustFitTheLabelCrop) {
  struct Case {
    cv::Size size;
    bool accepted;
  };
  for (const Case& c : {Case{{280, 31}, true}, Case{{18, 1}, true}, Case{{281, 31}, false}, Case{{280, 32}, false},
                        Case{{17, 31}, false}}) {
    write_template("line_unlocked.png", c.size);
    if (c.accepted) {
      EXPECT_NO_THROW(LineLengthVision{folder_}) << c.size;
      continue;
    }
    try {
      LineLengthVision reader(folder_);
      ADD_FAILURE() << c.size << " accepted";
    } catch (const core::CodedError& e) {
      EXPECT_EQ(e.code(), "line_assets_invalid");
      EXPECT_NE(std::string(e.what()).find((folder_ / "line_unlocked.png").string()), std::string::npos);
    }
  }
}

TEST_F(LineAssetsFolder, UnreadableFilesFailConstruction) {
  platform::write_atomic(folder_ / "line_locked.png", "not a picture");
  try {
    LineLengthVision reader(folder_);
    ADD_FAILURE() << "an undecodable template was accepted";
  } catch (const core::CodedError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot read " + (folder_ / "line_locked.png").string());
  }
  std::filesystem::remove(folder_ / "line_locked.png");
  EXPECT_THROW(LineLengthVision{folder_}, std::system_error);
  std::filesystem::remove(folder_ / "line_digits.npz");
  EXPECT_THROW(LineLengthVision{folder_}, std::system_error);
}

TEST(LineLengthVision, ShipsAValidBankAndTemplates) {
  LineLengthVision& reader = line_test::assets_reader();
  EXPECT_GT(reader.bank().size(), 13u);
  EXPECT_EQ(reader.bank().classes().size(), 13u);
  for (const cv::Mat* t : {&reader.lock_matcher().locked_template(), &reader.lock_matcher().unlocked_template()}) {
    EXPECT_EQ(t->type(), CV_8UC1);
    EXPECT_LE(t->rows, kLabelRows);
    EXPECT_LE(t->cols, kLabelColumns);
  }
  LineLengthVision fresh;
  EXPECT_FALSE(fresh.last_diagnostic());
  EXPECT_FALSE(fresh.number_diagnostic());
}

TEST(LineLengthVision, ReadsOnlyHookAnchorsWhoseReadoutLiesInTheFrame) {
  LineLengthVision& reader = line_test::assets_reader();
  const core::Json refused{{"reason", "not_hook_geometry"}};
  struct Case {
    std::string phase;
    cv::Point anchor;
    bool reads;
  };
  const std::vector<Case> cases{
      {"hook", kAnchor, true},      {"reel", kAnchor, false},    {"unknown", kAnchor, false},
      {"hook", {810, 130}, true},   {"hook", {810, 129}, false},  // the crop starts at row 2
      {"hook", {0, 860}, true},     {"hook", {-1, 860}, false},  {"hook", {1620, 860}, true},
      {"hook", {1621, 860}, false},  // x + 300 == 1920 reads
  };
  for (const Case& c : cases) {
    scene::LineReadout readout;
    const cv::Mat frame = painted_frame(readout, c.anchor);
    const auto observation = reader.read(frame, Detection(c.phase, 0.9, c.anchor.x, c.anchor.y));
    EXPECT_EQ(observation.has_value(), c.reads) << c.phase << " " << c.anchor;
    if (c.reads) {
      EXPECT_EQ(observation->at("text"), "12.5m/150.0m");
    } else {
      EXPECT_EQ(*reader.last_diagnostic(), refused) << c.phase << " " << c.anchor;
    }
  }
}

TEST(LineLengthVision, ObservationAndDiagnosticOfARead) {
  LineLengthVision& reader = line_test::assets_reader();
  for (const bool locked : {true, false}) {
    scene::LineReadout readout;
    readout.locked = locked;
    const auto observation = reader.read(painted_frame(readout), hook_at(kAnchor));
    ASSERT_TRUE(observation);
    const double score = observation->at("status_score").get<double>();
    EXPECT_GT(score, 0.95);
    EXPECT_EQ(*observation, (core::Json{{"current", 12.5},
                                        {"maximum", 150.0},
                                        {"text", "12.5m/150.0m"},
                                        {"locked", locked},
                                        {"status_score", score}}));
    EXPECT_EQ(*reader.last_diagnostic(),
              (core::Json{{"reason", "line_read"},
                          {"digits", {{"reason", "numeric_read"}, {"method", "original_threshold"}}},
                          {"status_method", "original_label"},
                          {"status", locked ? "locked" : "unlocked"},
                          {"status_score", score}}));
  }
}

TEST(LineLengthVision, ReadsThroughNoiseAndAnotherClientSize) {
  LineLengthVision& reader = line_test::assets_reader();
  for (const bool locked : {true, false}) {
    scene::LineReadout readout;
    readout.text = "3.0m/50.0m";
    readout.locked = locked;
    const auto observation = reader.read(painted_frame(readout, kAnchor, 4.0, {1280, 720}), hook_at(kAnchor));
    ASSERT_TRUE(observation) << reader.last_diagnostic()->dump();
    EXPECT_EQ(observation->at("text"), "3.0m/50.0m");
    EXPECT_EQ(observation->at("locked"), locked);
  }
}

TEST(LineLengthVision, FallbackReadersAnswerInTurn) {
  LineLengthVision& reader = line_test::assets_reader();
  scene::LineReadout daylight;
  daylight.light = scene::ReadoutLight::daylight;
  daylight.text = "03.5m/050.0m";
  auto observation = reader.read(painted_frame(daylight), hook_at(kAnchor));
  ASSERT_TRUE(observation);
  EXPECT_EQ(observation->at("text"), "03.5m/050.0m");  // the daylight reader's text as read
  EXPECT_EQ(reader.last_diagnostic()->at("digits").at("reason"), "numeric_consensus");
  EXPECT_EQ(*reader.number_diagnostic(), reader.last_diagnostic()->at("digits"));

  scene::LineReadout dim = daylight;
  dim.light = scene::ReadoutLight::dim;
  observation = reader.read(painted_frame(dim), hook_at(kAnchor));
  ASSERT_TRUE(observation);
  EXPECT_EQ(observation->at("text"), "3.5m/50.0m");  // rebuilt by the contrast reader
  EXPECT_EQ(observation->at("current"), 3.5);
  EXPECT_EQ(reader.last_diagnostic()->at("digits").at("method"), "local_contrast_glyphs");
}

TEST(LineLengthVision, AfterAFailedReadTheContrastReadersDetailStands) {
  LineLengthVision& reader = line_test::assets_reader();
  // Hard text of grey 175 (the daylight reader sees it at one threshold only) with a wide gap (the
  // contrast reader marks it) and a stray bar (the fixed reader cannot place it).
  std::vector<line_test::Piece> pieces = line_test::pieces_of("12.5m/1");
  pieces.push_back(line_test::block(3, 10));
  for (auto& p : line_test::pieces_of("50.0m")) pieces.push_back(p);
  pieces[pieces.size() - 5].gap_before = 6;  // 12 columns from the "1" to the "5"
  for (auto& p : pieces) p.grey = 175;
  const cv::Mat crop = line_test::compose(pieces, true);

  EXPECT_EQ(daylight_numbers(reader.bank(), crop).detail["reason"], "numeric_consensus_missing");
  EXPECT_FALSE(reader.read_numbers(crop));
  EXPECT_EQ(*reader.number_diagnostic(),
            (core::Json{{"reason", "numeric_contrast_missing"}, {"reads", core::Json::array()}}));

  // In a frame: the copy of that detail becomes the read's diagnostic.
  cv::Mat frame = painted_frame(scene::LineReadout{});
  crop.copyTo(line_test::readout_crop(frame));
  EXPECT_FALSE(reader.read(frame, hook_at(kAnchor)));
  EXPECT_EQ(*reader.last_diagnostic(), *reader.number_diagnostic());
}

TEST(LineLengthVision, AnUnrecognisedLabelGivesNothingAfterASuccessfulRead) {
  LineLengthVision& reader = line_test::assets_reader();
  ASSERT_TRUE(reader.read(painted_frame(scene::LineReadout{}), hook_at(kAnchor)));

  scene::LineReadout unlabelled;
  unlabelled.text = "7.5m/150.0m";
  unlabelled.label = false;
  EXPECT_FALSE(reader.read(painted_frame(unlabelled), hook_at(kAnchor)));
  const core::Json& d = *reader.last_diagnostic();
  std::vector<std::string> keys;
  for (const auto& [key, value] : d.items()) keys.push_back(key);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"reason", "numbers", "gray_scores", "edge_scores", "prefix_scores", "digits"}));
  EXPECT_EQ(d["reason"], "lock_label_not_recognized");
  EXPECT_EQ(d["numbers"], (core::Json{{"current", 7.5}, {"maximum", 150.0}, {"text", "7.5m/150.0m"}}));
  EXPECT_EQ(d["digits"], (core::Json{{"reason", "numeric_read"}, {"method", "original_threshold"}}));
  for (const char* pass : {"gray_scores", "edge_scores", "prefix_scores"}) {
    EXPECT_TRUE(d[pass].contains("locked") && d[pass].contains("unlocked")) << pass;
    EXPECT_EQ(d[pass].size(), 2u);
  }
  EXPECT_EQ(d["prefix_scores"], (core::Json{{"locked", -1.0}, {"unlocked", -1.0}}));

  // Without any readout: the contrast reader's failure.
  EXPECT_FALSE(reader.read(scene::paint(scene::Scene{}), hook_at(kAnchor)));
  EXPECT_EQ(*reader.last_diagnostic(),
            (core::Json{{"reason", "numeric_contrast_missing"}, {"reads", core::Json::array()}}));
}

}  // namespace
}  // namespace vision
