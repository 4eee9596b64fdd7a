#include "vision/catch_vision.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "core/json.h"
#include "core/pyjson.h"
#include "support/fake_text_recognizer.h"

namespace {

using core::Json;

struct TitleCase {
  const char* text;
  Json species;
  Json kg;
  double name_score;
};

TEST(ParseCatch, ReadsTitles) {
  const TitleCase cases[] = {
      {"", nullptr, nullptr, 0.0},
      {"Плітка\n0,85 кг", "roach", 0.85, 1.0},
      {"Оселедець\nатлантичний", "herring", nullptr, 1.0},  // the alias runs over both lines
      {"сельдь\nплотва", "herring", nullptr, 1.0},          // the earlier species wins a tie
      {"Пескар\n12кг", "gudgeon", 12.0, 0.923},             // similarity 12/13
      {"Плнка\n3 кг", nullptr, 3.0, 0.727},                 // 8/11 is too weak
      {"КРАСНОПЕРКА 1.5 KG", "rudd", 1.5, 1.0},
      {"Краснопёрка\n999,9 кг", "rudd", 999.9, 1.0},
  };
  for (const TitleCase& c : cases) {
    SCOPED_TRACE(c.text);
    const Json reading = vision::parse_catch(c.text);
    EXPECT_EQ(reading["species"], c.species);
    EXPECT_EQ(reading["kg"], c.kg);
    EXPECT_EQ(reading["name_score"].get<double>(), c.name_score);
  }
  EXPECT_EQ(core::dumps(vision::parse_catch("")), R"({"species": null, "kg": null, "name_score": 0.0})");
}

TEST(ParseCatch, FindsTheWeightAsThePatternDoes) {
  const struct {
    const char* text;
    std::optional<double> kg;
  } cases[] = {
      {"1234 кг", std::nullopt},  // no start right after a digit
      {"12кг", 12.0},
      {"1.5 KG", 1.5},
      {"0,85 Кг", 0.85},
      {"0 кг", 0.0},
      {"12 г", std::nullopt},
      {"12", std::nullopt},
      {"12 кмг", std::nullopt},
      {"1.5.3 кг", 5.3},
      {"0,8555 кг", std::nullopt},
      {"вага 7,125\u00a0kG", 7.125},   // Unicode white space
      {"\u0663\u066b\u0665 kg", 5.0},  // the Arabic decimal point is no [.,]
      {"\u0663,\u0665 kg", 3.5},       // Arabic-Indic digits read by value
      {"3 кг 5 кг", 3.0},
      {"5 \u212ag", 5.0},  // the Kelvin sign folds to k
  };
  for (const auto& c : cases) EXPECT_EQ(vision::catch_weight(c.text), c.kg) << c.text;
}

TEST(ParseCatch, DecidesAtTheThresholds) {
  const core::FishSpecies* roach = core::find_fish("roach");
  const struct {
    double score;
    std::optional<double> kg;
    Json species;
    Json kg_field;
    double name_score;
  } cases[] = {
      {0.75, 1.0, nullptr, 1.0, 0.75},      {0.76, 1.0, "roach", 1.0, 0.76},
      {0.7596, 1.0, nullptr, 1.0, 0.76},  // compared before rounding
      {1.0, 0.0, "roach", nullptr, 1.0},    {1.0, 999.999, "roach", 999.999, 1.0},
      {1.0, 1000.0, "roach", nullptr, 1.0}, {1.0, std::nullopt, "roach", nullptr, 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.score);
    const Json fields = vision::catch_fields({roach, c.score}, c.kg);
    EXPECT_EQ(fields["species"], c.species);
    EXPECT_EQ(fields["kg"], c.kg_field);
    EXPECT_EQ(fields["name_score"].get<double>(), c.name_score);
  }
  EXPECT_EQ(core::dumps(vision::catch_fields({roach, 1.0}, 12.0)),
            R"({"species": "roach", "kg": 12.0, "name_score": 1.0})");
}

TEST(CatchVision, ReadsTheTitleArea) {
  auto seen = std::make_shared<std::vector<cv::Size>>();
  vision::CatchVision vision([seen] {
    return std::make_unique<test_support::FakeTextRecognizer>(test_support::text_lines({"Плітка", "0,85 кг"}), seen);
  });
  const cv::Mat frame(1080, 1920, CV_8UC3, cv::Scalar::all(0));
  EXPECT_EQ(core::dumps(vision.read(frame), core::DumpOptions::raw_utf8()),
            R"({"species": "roach", "kg": 0.85, "name_score": 1.0, "read_text": "Плітка\n0,85 кг"})");
  EXPECT_EQ(seen->at(0), cv::Size(1390, 250));
  for (const cv::Mat& wrong : {cv::Mat(720, 1280, CV_8UC3), cv::Mat(1080, 1920, CV_8UC4)}) {
    try {
      vision.read(wrong);
      FAIL() << "a frame of another size or type was read";
    } catch (const core::CodedError& e) {
      EXPECT_EQ(e.code(), "catch_frame_invalid");
    }
  }
}

// Light strokes with a dark rim, one on the water and one over a light grey box: both come out
// black, and the box, the water and its shading come out white.
TEST(CatchVision, HandsOverTheLightStrokesAloneBlackOnWhite) {
  cv::Mat title(250, 1390, CV_8UC3);
  for (int x = 0; x < title.cols; ++x) title.col(x).setTo(cv::Scalar(120 + x / 20, 90, 40));  // slow shading
  const cv::Rect box(700, 80, 200, 90);
  title(box).setTo(cv::Scalar::all(200));
  for (const int x : {400, 780}) {
    title(cv::Rect(x - 2, 60, 12, 130)).setTo(cv::Scalar::all(25));   // the rim
    title(cv::Rect(x, 62, 8, 126)).setTo(cv::Scalar(225, 240, 245));  // the stroke
  }
  const cv::Mat prepared = vision::title_for_recognition(title);
  ASSERT_EQ(prepared.size(), title.size());
  ASSERT_EQ(prepared.type(), CV_8UC3);
  const auto at = [&](int x, int y) { return prepared.at<cv::Vec3b>(y, x); };
  for (const cv::Point stroke : {cv::Point(404, 120), cv::Point(784, 120)}) {
    EXPECT_EQ(at(stroke.x, stroke.y), cv::Vec3b(0, 0, 0)) << stroke;
  }
  for (const cv::Point flat : {cv::Point(100, 20), cv::Point(1300, 200), cv::Point(720, 100), cv::Point(880, 150)}) {
    EXPECT_EQ(at(flat.x, flat.y), cv::Vec3b(255, 255, 255)) << flat;
  }
}

// Engines made in turn by one maker (the title's, then the weight line's with the Cyrillic unit,
// then the one with the Latin unit), each giving its scripted readings in order and its last one
// again once they run out.
struct ScriptedEngines {
  std::vector<std::vector<std::vector<std::string>>> scripts;
  std::shared_ptr<int> reads = std::make_shared<int>(0);

  vision::ScreenText::EngineMaker maker() {
    auto made = std::make_shared<std::size_t>(0);
    return [this, made] {
      class Scripted final : public platform::TextRecognizer {
       public:
        Scripted(std::vector<std::vector<std::string>> script, std::shared_ptr<int> reads)
            : script_(std::move(script)), reads_(std::move(reads)) {}
        std::vector<platform::TextLine> recognize(const cv::Mat&) override {
          ++*reads_;
          const std::size_t at = std::min(next_++, script_.size() - 1);
          return test_support::text_lines(script_[at]);
        }

       private:
        std::vector<std::vector<std::string>> script_;
        std::shared_ptr<int> reads_;
        std::size_t next_ = 0;
      };
      return std::make_unique<Scripted>(scripts.at((*made)++), reads);
    };
  }
};

// The weight line is read again only when the lines under the name are not a weight alone; two
// pictures of the line that agree decide, or one that agrees with the number the title's weight
// line starts with, otherwise the first; a unit cut short by an engine that knows only the unit's
// letters is written out whole.
TEST(CatchVision, ReadsTheWeightLineAgainWhenTheTitleDoesNotEndInAWeightAlone) {
  struct Case {
    const char* label;
    ScriptedEngines engines;
    Json kg;
    const char* read_text;
    int reads;
  };
  std::vector<Case> cases = {
      {"a weight alone is kept", {{{{"Плітка", "0,85 кг"}}}}, 0.85, "Плітка\n0,85 кг", 1},
      {"two pictures agree over a weight with more around it",
       {{{{"Плітка", "71 683 КГ"}}, {{"71,633 К"}, {"71,663КГ"}, {"71,633КГ"}}}},
       71.633, "Плітка\n71,633 кг", 4},
      {"the Latin unit written out and agreed on",
       {{{{"Плітка", "7 ко"}}, {{""}, {"5 кг"}, {"2 К"}}, {{"2kG"}}}},
       2.0, "Плітка\n2 kg", 4 + 4},
      {"a picture agrees with the number the title's weight line starts with",
       {{{{"Плітка", "651,1 Кд"}}, {{"5 кг"}, {"651,1КГ"}}}},
       651.1, "Плітка\n651,1 кг", 4 + 2},
      {"no two agree: the first picture's weight",
       {{{{"Плітка", "0,8"}}, {{"3 кг"}, {"4 кг"}, {"5 кг"}, {"6 кг"}}}},
       3.0, "Плітка\n3 кг", 4 + 4},
      {"no weight anywhere: the title as read",
       {{{{"Плітка", "КОГ"}}, {{"К"}}, {{"g"}}}},
       nullptr, "Плітка\nКОГ", 4 + 8},
  };
  const cv::Mat frame(1080, 1920, CV_8UC3, cv::Scalar::all(0));
  for (Case& c : cases) {
    SCOPED_TRACE(c.label);
    vision::CatchVision vision(c.engines.maker());
    const Json reading = vision.read(frame);
    EXPECT_EQ(reading["species"], "roach");
    EXPECT_EQ(reading["kg"], c.kg);
    EXPECT_EQ(reading["read_text"], c.read_text);
    EXPECT_EQ(*c.engines.reads, c.reads);
  }
}

// Light strokes with a dark rim, over a light sky and over a white cloud: the strokes come out
// black where they are lighter than the ground; the rims, the sky between the strokes (a letter's
// counter), the cloud and the sky come out white.
TEST(CatchVision, InkOnGroundKeepsTheLightStrokesWithoutRimOrCounter) {
  cv::Mat title(250, 1390, CV_8UC3, cv::Scalar(220, 210, 195));
  title(cv::Rect(900, 0, 490, 250)).setTo(cv::Scalar::all(246));  // the cloud
  for (const int x : {400, 430}) {
    title(cv::Rect(x - 3, 100, 12, 46)).setTo(cv::Scalar::all(25));    // the rim
    title(cv::Rect(x, 103, 6, 40)).setTo(cv::Scalar(235, 245, 250));  // the stroke
  }
  const cv::Mat prepared = vision::ink_on_ground(title, 40.0, vision::TitlePolarity::light_letters);
  ASSERT_EQ(prepared.size(), title.size());
  ASSERT_EQ(prepared.type(), CV_8UC3);
  const auto at = [&](int x, int y) { return prepared.at<cv::Vec3b>(y, x); };
  for (const cv::Point stroke : {cv::Point(403, 120), cv::Point(433, 120)}) {
    EXPECT_EQ(at(stroke.x, stroke.y), cv::Vec3b(0, 0, 0)) << stroke;
  }
  for (const cv::Point ground : {cv::Point(398, 120), cv::Point(418, 120), cv::Point(100, 20), cv::Point(1100, 120)}) {
    EXPECT_EQ(at(ground.x, ground.y), cv::Vec3b(255, 255, 255)) << ground;
  }
}

}  // namespace
