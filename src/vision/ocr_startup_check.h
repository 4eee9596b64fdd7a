#pragma once
// The start-up diagnostic of text recognition in the GUI process: on a thread of its own it reads
// a black image, loads the rod templates and logs whether recognition is ready.
#include <functional>
#include <memory>
#include <thread>

#include "core/log.h"
#include "platform/text_recognizer.h"

namespace vision {

// Owns the check's thread and joins it on destruction.
class OcrStartupCheck {
 public:
  OcrStartupCheck(core::Logger& log, std::function<void()> load_rod_templates, platform::TextRecognizerOptions options);
  ~OcrStartupCheck();
  OcrStartupCheck(const OcrStartupCheck&) = delete;
  OcrStartupCheck& operator=(const OcrStartupCheck&) = delete;

 private:
  std::thread thread_;
};

// Starts the check and returns at once. Logs "OCR_READY assets=ok languages=<tags>" (information;
// the installed languages joined with ",") or, when the recognition or `load_rod_templates`
// fails, "OCR_UNAVAILABLE <kind of the failure>" (error, with the trace). `log` must outlive the
// returned owner; nothing escapes the thread.
std::unique_ptr<OcrStartupCheck> startup_check(core::Logger& log, std::function<void()> load_rod_templates,
                                               platform::TextRecognizerOptions options = {});

}  // namespace vision
