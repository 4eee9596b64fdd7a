#include "vision/screen_text.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/fake_text_recognizer.h"

namespace {

using platform::TextLine;
using test_support::FakeTextRecognizer;

const std::vector<TextLine> kTwoLines{
    {"Плітка", {{"Плітка", 30, 6, 15, 9}}},
    {"0,85 кг", {{"0,85", 3, 30, 12, 6}, {"кг", 18, 30, 6, 6}}},
};

// Makes engines giving `lines` (failing when `lines` is empty); its first `absent` calls give
// none. Counts every call.
vision::ScreenText::EngineMaker counting_maker(std::atomic<int>& calls, int absent = 0,
                                               std::vector<TextLine> lines = kTwoLines,
                                               std::shared_ptr<std::vector<cv::Size>> seen = nullptr) {
  return [&calls, absent, lines, seen]() -> std::unique_ptr<platform::TextRecognizer> {
    if (calls.fetch_add(1) < absent) return nullptr;
    return std::make_unique<FakeTextRecognizer>(lines, seen, lines.empty());
  };
}

const cv::Mat kImage(51, 101, CV_8UC3, cv::Scalar::all(0));

TEST(ScreenText, MakesOneEnginePerThreadAndObject) {
  std::atomic<int> calls{0};
  vision::ScreenText first(counting_maker(calls));
  vision::ScreenText second(counting_maker(calls));
  first.read(kImage);
  first.read(kImage);
  EXPECT_EQ(calls, 1);
  second.read(kImage);
  EXPECT_EQ(calls, 2);
  std::thread([&] {
    first.read(kImage);
    first.read(kImage);
  }).join();
  EXPECT_EQ(calls, 3);
  first.read(kImage);
  EXPECT_EQ(calls, 3);
}

TEST(ScreenText, AbsentEngineFailsEveryReadOfThatThreadOnly) {
  std::atomic<int> calls{0};
  vision::ScreenText text(counting_maker(calls, /*absent=*/1));
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      text.read(kImage);
      FAIL() << "read without an engine succeeded";
    } catch (const vision::OcrLanguageUnavailable& e) {
      EXPECT_STREQ(e.what(), "Windows OCR language is unavailable");
      EXPECT_EQ(e.code(), "ocr_language_unavailable");
      EXPECT_EQ(core::error_kind(std::current_exception()), "OcrLanguageUnavailable");
    }
  }
  EXPECT_EQ(calls, 1) << "the thread's failed creation is remembered";
  std::size_t lines_elsewhere = 0;
  std::thread([&] { lines_elsewhere = text.read(kImage).size(); }).join();
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(lines_elsewhere, 2u);
}

TEST(ScreenText, ScalesTheImageAndBringsBoxesBack) {
  std::atomic<int> calls{0};
  auto seen = std::make_shared<std::vector<cv::Size>>();
  vision::ScreenText text(counting_maker(calls, 0, kTwoLines, seen));
  const auto lines = text.read(kImage, 1.5);
  EXPECT_EQ(seen->back(), cv::Size(152, 76)) << "101x51 at 1.5, halves to even";
  ASSERT_EQ(lines.size(), 2u);
  const platform::TextWord& word = lines[0].words[0];
  EXPECT_EQ(word.x, 20.0);
  EXPECT_EQ(word.width, 10.0);
  EXPECT_EQ(word.y, 4.0);
  EXPECT_EQ(word.height, 6.0);
  text.read(kImage, 1.0);
  EXPECT_EQ(seen->back(), kImage.size());
}

TEST(ScreenText, RecognitionFailurePassesThrough) {
  std::atomic<int> calls{0};
  vision::ScreenText text(counting_maker(calls, 0, {}));
  try {
    text.read(kImage);
    FAIL() << "no failure";
  } catch (const platform::PlatformError& e) {
    EXPECT_EQ(e.code(), "ocr_failed");
  }
}

TEST(ScreenText, PlainJoinsLinesWithOneLineFeed) {
  EXPECT_EQ(vision::plain(kTwoLines), "Плітка\n0,85 кг");
  EXPECT_EQ(vision::plain({}), "");
  EXPECT_EQ(vision::plain({{"", {}}}), "");
}

}  // namespace
