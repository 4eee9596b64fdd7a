#pragma once
// A text recognizer for unit tests: gives the same scripted lines at every call (or fails as a
// recognition failure does) and records the size of every image it was handed.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform_error.h"
#include "platform/text_recognizer.h"

namespace test_support {

class FakeTextRecognizer final : public platform::TextRecognizer {
 public:
  // `seen`, when given, collects the image sizes (it may outlive the recognizer).
  explicit FakeTextRecognizer(std::vector<platform::TextLine> lines,
                              std::shared_ptr<std::vector<cv::Size>> seen = nullptr, bool fail = false)
      : lines_(std::move(lines)), seen_(std::move(seen)), fail_(fail) {}

  std::vector<platform::TextLine> recognize(const cv::Mat& bgr) override {
    if (seen_) seen_->push_back(bgr.size());
    if (fail_) throw platform::PlatformError("ocr_failed", "text recognition failed");
    return lines_;
  }

 private:
  std::vector<platform::TextLine> lines_;
  std::shared_ptr<std::vector<cv::Size>> seen_;
  bool fail_;
};

// Lines of the given texts, split into words at blanks; word k of a line gets the box
// (100 * k, 40 * line, 80, 30).
inline std::vector<platform::TextLine> text_lines(const std::vector<std::string>& texts) {
  std::vector<platform::TextLine> lines;
  for (std::size_t row = 0; row < texts.size(); ++row) {
    platform::TextLine line{texts[row], {}};
    std::istringstream words(texts[row]);
    std::string word;
    for (double column = 0; words >> word; ++column) {
      line.words.push_back({word, 100.0 * column, 40.0 * double(row), 80.0, 30.0});
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace test_support
