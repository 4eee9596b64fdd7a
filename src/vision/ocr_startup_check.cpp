#include "vision/ocr_startup_check.h"

#include <exception>
#include <string>

#include "core/errors.h"
#include "vision/screen_text.h"

namespace vision {
namespace {

void run_check(core::Logger& log, const std::function<void()>& load_rod_templates,
               const platform::TextRecognizerOptions& options) {
  try {
    ScreenText text([&options] { return platform::make_text_recognizer(options); });
    text.read(cv::Mat(48, 160, CV_8UC3, cv::Scalar::all(0)), 1.0);
    load_rod_templates();
    std::string languages;
    for (const std::string& tag : platform::recognizer_languages(options)) {
      if (!languages.empty()) languages += ',';
      languages += tag;
    }
    log.info("OCR_READY assets=ok languages=%s", {languages});
  } catch (...) {
    try {
      log.exception("OCR_UNAVAILABLE %s", {core::error_kind(std::current_exception())});
    } catch (...) {
      // The log line is the check's only effect; a failing log has nowhere else to go.
    }
  }
}

}  // namespace

OcrStartupCheck::OcrStartupCheck(core::Logger& log, std::function<void()> load_rod_templates,
                                 platform::TextRecognizerOptions options)
    : thread_([&log, load = std::move(load_rod_templates), options = std::move(options)] {
        run_check(log, load, options);
      }) {}

OcrStartupCheck::~OcrStartupCheck() {
  if (thread_.joinable()) thread_.join();
}

std::unique_ptr<OcrStartupCheck> startup_check(core::Logger& log, std::function<void()> load_rod_templates,
                                               platform::TextRecognizerOptions options) {
  return std::make_unique<OcrStartupCheck>(log, std::move(load_rod_templates), std::move(options));
}

}  // namespace vision
