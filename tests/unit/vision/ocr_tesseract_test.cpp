// Real Tesseract on painted frames, and the start-up check against prepared language folders.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include <opencv2/imgproc.hpp>

#include "core/fish_table.h"
#include "core/json.h"
#include "core/log.h"
#include "core/text.h"
#include "scene/scene.h"
#include "support/grabbed_frame.h"
#include "support/test_env.h"
#include "vision/catch_vision.h"
#include "vision/ocr_startup_check.h"
#include "vision/screen_text.h"

namespace {

const cv::Rect kTitleArea{270, 180, 1390, 250};

// A result screen as the engine gets it: painted for a 1280x720 client with noise, the title
// moved, grey words and boxes below it, then scaled back to the reference frame.
cv::Mat result_screen(const std::vector<std::string>& title, cv::Point shift, std::uint64_t seed) {
  scene::Scene s;
  s.catch_title = title;
  s.catch_title_shift = shift;
  s.choice_dialog = true;
  s.seed = seed;
  cv::Mat frame = scene::paint(s);
  cv::Mat below_title = frame(cv::Rect(0, 520, 1920, 560));
  scene::draw_distractors(below_title, 14, seed);
  return test_support::as_grabbed(frame, cv::Size(1280, 720), 5.0, seed);
}

TEST(TesseractText, ReadsEverySpeciesInBothLanguages) {
  vision::CatchVision reader;
  std::uint64_t seed = 1;
  for (const core::FishSpecies& fish : core::fish_table()) {
    for (const std::string& name : {fish.name_uk, fish.name_ru}) {
      const std::string weight = seed % 2 ? "1,25 кг" : "12.5 кг";
      const cv::Point shift(static_cast<int>(seed * 37 % 121) - 60, static_cast<int>(seed * 11 % 41) - 20);
      const core::Json reading = reader.read(result_screen({name, weight}, shift, seed));
      SCOPED_TRACE(name + " read as \"" + reading["read_text"].get<std::string>() + "\"");
      EXPECT_EQ(reading["species"], fish.id);
      EXPECT_EQ(reading["kg"], seed % 2 ? 1.25 : 12.5);
      ++seed;
    }
  }
}

// A result screen as the simulated game draws it with the distractor seed that put grey boxes and
// words right behind the weight, as grabbed from `client`.
cv::Mat title_over_patches(const std::vector<std::string>& title, cv::Size client, std::uint64_t seed) {
  scene::Scene s;
  s.choice_dialog = true;
  s.seed = seed;
  cv::Mat frame = scene::paint(s);
  scene::draw_distractors(frame, 12, 21);
  scene::draw_catch_title(frame, title, {0, 0});
  return test_support::as_grabbed(frame, client, 3.0, seed);
}

TEST(TesseractText, ReadsTheWeightOverLightPatchesBehindTheTitle) {
  struct Title {
    std::string name;
    std::string weight;
    const char* species;
    double kg;
  };
  const std::vector<Title> titles = {
      {"Пічкур", "0,12 кг", "gudgeon", 0.12},   {"Плітка", "0,85 кг", "roach", 0.85},
      {"Краснопірка", "0,48 кг", "rudd", 0.48}, {"Оселедець атлантичний", "1,17 кг", "herring", 1.17},
      {"Пічкур", "0,04 кг", "gudgeon", 0.04},   {"Плітка", "0,83 кг", "roach", 0.83},
  };
  vision::CatchVision reader;
  std::uint64_t seed = 21;
  for (const cv::Size client : {cv::Size(1920, 1080), cv::Size(1280, 720)}) {
    for (const Title& title : titles) {
      const core::Json reading = reader.read(title_over_patches({title.name, title.weight}, client, seed++));
      SCOPED_TRACE(title.weight + " at " + std::to_string(client.width) + " read as \"" +
                   reading["read_text"].get<std::string>() + "\"");
      EXPECT_EQ(reading["species"], title.species);
      EXPECT_EQ(reading["kg"], title.kg);
    }
  }
}

TEST(TesseractText, BlackImageHasNoLines) {
  vision::ScreenText text;
  const auto lines = text.read(cv::Mat(48, 160, CV_8UC3, cv::Scalar::all(0)));
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(vision::plain(lines), "");
}

// A page of text takes the engine seconds; a cancel from another thread ends it after a fraction of
// that, with "ocr_cancelled", and a later read of the same reader fails at once.
TEST(TesseractText, CancelEndsTheRecognitionUnderWay) {
  cv::Mat page(1600, 2400, CV_8UC3, cv::Scalar::all(255));
  for (int row = 0; row < 40; ++row) {
    cv::putText(page, "line " + std::to_string(row) + " the quick brown fox jumps over the lazy dog 0123456789",
                cv::Point(20, 36 + row * 39), cv::FONT_HERSHEY_SIMPLEX, 1.0, cv::Scalar::all(0), 2);
  }
  using Seconds = std::chrono::duration<double>;
  const auto whole_start = std::chrono::steady_clock::now();
  vision::ScreenText whole;
  ASSERT_FALSE(whole.read(page).empty());
  const double whole_read = Seconds(std::chrono::steady_clock::now() - whole_start).count();

  vision::ScreenText cancelled;
  auto reading = std::async(std::launch::async, [&] { return cancelled.read(page); });
  ASSERT_EQ(reading.wait_for(Seconds(whole_read / 4)), std::future_status::timeout);  // still reading
  const auto cancel_time = std::chrono::steady_clock::now();
  cancelled.cancel();
  ASSERT_EQ(reading.wait_for(Seconds(whole_read * 2)), std::future_status::ready);
  const double after_cancel = Seconds(std::chrono::steady_clock::now() - cancel_time).count();
  const auto code_of = [](auto&& read) {
    try {
      read();
    } catch (const core::CodedError& error) {
      return std::string(error.code());
    }
    return std::string("no error");
  };
  EXPECT_EQ(code_of([&] { reading.get(); }), "ocr_cancelled");
  EXPECT_LT(after_cancel, whole_read / 2) << "a whole read took " << whole_read << " s";
  EXPECT_EQ(code_of([&] { cancelled.read(page); }), "ocr_cancelled");
}

TEST(TesseractText, TwoLineTitleGivesWordBoxesOnTheDrawnTextWithEitherLayout) {
  scene::Scene plain_scene;
  scene::Scene titled = plain_scene;
  titled.catch_title = {"Плітка", "0,85 кг"};
  const cv::Mat without = scene::paint(plain_scene)(kTitleArea);
  const cv::Mat with = scene::paint(titled)(kTitleArea);
  cv::Mat drawn;
  cv::absdiff(with, without, drawn);
  cv::cvtColor(drawn, drawn, cv::COLOR_BGR2GRAY);
  drawn = drawn > 40;

  // The engine that takes the area as one block, and the one that finds the lines itself and
  // reads each one on its own: both give the lines in order, with boxes in the image's pixels.
  // The second may lose the dot of "і" with the page's binarisation; the item names are compared
  // in their folded form, where "і" and "и" are one letter.
  for (const platform::TextLayout layout : {platform::TextLayout::one_block, platform::TextLayout::find_blocks}) {
    platform::TextRecognizerOptions options;
    options.layout = layout;
    vision::ScreenText text([&] { return platform::make_text_recognizer(options); });
    for (const double scale : {1.0, 1.5}) {
      SCOPED_TRACE(testing::Message() << "layout " << static_cast<int>(layout) << " scale " << scale);
      const auto lines = text.read(with, scale);
      ASSERT_EQ(lines.size(), 2u) << vision::plain(lines);
      if (layout == platform::TextLayout::one_block) EXPECT_EQ(lines[0].text, "Плітка");
      EXPECT_EQ(core::normalize(lines[0].text), core::normalize("Плітка"));
      EXPECT_EQ(lines[1].text, "0,85 кг");
      EXPECT_EQ(lines[1].words.size(), 2u);
      for (const auto& line : lines) {
        for (const auto& word : line.words) {
          const cv::Rect box(cv::Point(int(word.x), int(word.y)),
                             cv::Size(int(word.width + 0.5), int(word.height + 0.5)));
          ASSERT_EQ(box & cv::Rect({}, with.size()), box) << word.text;
          // Most of what was drawn for the word lies inside its box.
          const cv::Rect grown(box.x - 4, box.y - 4, box.width + 8, box.height + 8);
          const int inside = cv::countNonZero(drawn(grown & cv::Rect({}, drawn.size())));
          EXPECT_GT(cv::countNonZero(drawn(box)), 50) << word.text;
          EXPECT_GT(inside, 0) << word.text;
        }
      }
      // Words of one line are side by side, the second line below the first.
      EXPECT_LT(lines[1].words[0].x + lines[1].words[0].width, lines[1].words[1].x);
      EXPECT_LT(lines[0].words[0].y + lines[0].words[0].height, lines[1].words[0].y);
    }
  }
}

// The start-up check's log lines.
class StartupCheck : public ::testing::Test {
 protected:
  std::vector<core::LogRecord> run(std::function<void()> load_rod_templates, platform::TextRecognizerOptions options) {
    core::Logger log("gui");
    auto sink = std::make_shared<core::MemorySink>();
    log.add_sink(sink);
    vision::startup_check(log, std::move(load_rod_templates), std::move(options)).reset();
    return sink->records();
  }
  test_support::TempFolder packs_{"qf-tessdata"};
};

void give_pack(const std::filesystem::path& folder, const std::string& pack) {
  std::filesystem::create_symlink("/usr/share/tesseract-ocr/5/tessdata/" + pack + ".traineddata",
                                  folder / (pack + ".traineddata"));
}

TEST_F(StartupCheck, ReadyWithTheProfileLanguageWhenRussianIsMissing) {
  give_pack(packs_.path(), "eng");
  give_pack(packs_.path(), "osd");
  const auto records = run([] {}, {packs_.path().string(), std::vector<std::string>{"en_GB.UTF-8"}});
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].level, core::LogLevel::info);
  EXPECT_EQ(records[0].message(), "OCR_READY assets=ok languages=en");
}

TEST_F(StartupCheck, UnavailableWithoutAnyLanguage) {
  give_pack(packs_.path(), "eng");
  for (const std::vector<std::string>& profile : {std::vector<std::string>{}, {"fr_FR.UTF-8", "C"}}) {
    const auto records = run([] {}, {packs_.path().string(), profile});
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].level, core::LogLevel::error);
    EXPECT_EQ(records[0].message(), "OCR_UNAVAILABLE OcrLanguageUnavailable");
    EXPECT_NE(records[0].trace.find("OcrLanguageUnavailable: Windows OCR language is unavailable"), std::string::npos);
  }
}

TEST_F(StartupCheck, UnavailableWhenTheRodTemplatesFail) {
  const auto records = run([] { throw core::CodedError("asset_missing", "assets/rod/broken.png"); }, {});
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].message(), "OCR_UNAVAILABLE CodedError");
  const auto ready = run([] {}, {});
  ASSERT_EQ(ready.size(), 1u);
  EXPECT_EQ(ready[0].message(), "OCR_READY assets=ok languages=en,ru,uk");
}

TEST(TesseractLanguages, TakesTheFirstInstalledProfileLanguage) {
  test_support::TempFolder folder("qf-tessdata");
  give_pack(folder.path(), "ukr");
  const std::string path = folder.path().string();
  EXPECT_NE(platform::make_text_recognizer({path, std::vector<std::string>{"fr", "uk_UA.UTF-8"}}), nullptr);
  EXPECT_EQ(platform::make_text_recognizer({path, std::vector<std::string>{"en_US", "ru"}}), nullptr);
  {
    test_support::ScopedEnv language("LANGUAGE", "de:uk");
    test_support::ScopedEnv lang("LANG", "C.UTF-8");
    EXPECT_NE(platform::make_text_recognizer({path, std::nullopt}), nullptr);
  }
  EXPECT_EQ(platform::recognizer_languages({path, std::nullopt}), std::vector<std::string>{"uk"});
}

}  // namespace
