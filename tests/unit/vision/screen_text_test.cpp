#include "vision/screen_text.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/platform_error.h"

namespace {

using platform::TextLine;

// Gives fixed lines and remembers the size of the image it was handed.
class FakeRecognizer final : public platform::TextRecognizer {
 public:
  FakeRecognizer(std::vector<TextLine> lines, cv::Size* seen) : lines_(std::move(lines)), seen_(seen) {}
  std::vector<TextLine> recognize(const cv::Mat& bgr) override {
    if (seen_) *seen_ = bgr.size();
    if (lines_.empty()) throw platform::PlatformError("ocr_failed", "text recognition failed");
    return lines_;
  }

 private:
  std::vector<TextLine> lines_;
  cv::Size* seen_;
};

const std::vector<TextLine> kTwoLines{
    {"Плітка", {{"Плітка", 30, 6, 15, 9}}},
    {"0,85 кг", {{"0,85", 3, 30, 12, 6}, {"кг", 18, 30, 6, 6}}},
};

// Makes engines giving `lines`; its first `absent` calls give none. Counts every call.
vision::ScreenText::EngineMaker counting_maker(std::atomic<int>& calls, int absent = 0,
                                               std::vector<TextLine> lines = kTwoLines,
                                               cv::Size* seen = nullptr) {
  return [&calls, absent, lines, seen]() -> std::unique_ptr<platform::TextRecognizer> {
    if (calls.fetch_add(1) < absent) return nullptr;
    return std::make_unique<FakeRecognizer>(lines, seen);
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
  cv::Size seen;
  vision::ScreenText text(counting_maker(calls, 0, kTwoLines, &seen));
  const auto lines = text.read(kImage, 1.5);
  EXPECT_EQ(seen, cv::Size(152, 76)) << "101x51 at 1.5, halves to even";
  ASSERT_EQ(lines.size(), 2u);
  const platform::TextWord& word = lines[0].words[0];
  EXPECT_EQ(word.x, 20.0);
  EXPECT_EQ(word.width, 10.0);
  EXPECT_EQ(word.y, 4.0);
  EXPECT_EQ(word.height, 6.0);
  text.read(kImage, 1.0);
  EXPECT_EQ(seen, kImage.size());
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
