#pragma once
// Reading lines of text out of small images. Include this header only where images are
// recognised: it brings in OpenCV's matrix type.
//
// Linux: Tesseract 5. One engine reads Russian and Ukrainian together ("rus+ukr"): the game writes
// both, and Russian alone drops the Ukrainian "і". Tesseract's own Init succeeds when a secondary
// language failed to load, so the languages that really loaded are checked. libgomp inside
// Tesseract reads OMP_THREAD_LIMIT only at process start: processes that recognise text are
// started with OMP_THREAD_LIMIT=1 (the same wall time at half the CPU).
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core/mat.hpp>

namespace platform {

struct TextWord {
  std::string text;  // UTF-8
  // Bounding box in pixels of the recognised image.
  double x = 0.0;
  double y = 0.0;
  double width = 0.0;
  double height = 0.0;
};

struct TextLine {
  std::string text;  // the line's words joined by one blank
  std::vector<TextWord> words;
};

// One recognition engine. Not shared between threads: each thread makes its own.
class TextRecognizer {
 public:
  virtual ~TextRecognizer() = default;

  // The lines of an 8-bit three-channel B,G,R image (a view with row gaps is fine), in the engine's
  // order; lines without words are left out. Throws PlatformError when the image cannot be handed
  // over or the recognition fails: never a partial result.
  virtual std::vector<TextLine> recognize(const cv::Mat& bgr) = 0;

  // recognize(), given up soon after another thread sets `cancel`: a recognition cut short throws
  // PlatformError "ocr_cancelled" instead of giving a partial result; one that got to its end gives
  // its result. An engine that cannot stop midway reads to the end.
  virtual std::vector<TextLine> recognize_unless(const cv::Mat& bgr, const std::atomic<bool>& cancel) {
    (void)cancel;
    return recognize(bgr);
  }
};

// How the engine looks for lines. `one_block`: the image is one block of text (the engine's
// default; steady on small noisy message areas). `find_blocks`: the engine's layout analysis finds
// the lines wherever they stand, at one fixed resolution whatever the picture holds, and reads each
// line on its own, so a small label in a wide region among pictures and frames is read too.
// `one_line`: the image is a single line of text.
enum class TextLayout { one_block, find_blocks, one_line };

struct TextRecognizerOptions {
  // Folder of the *.traineddata files; empty: the engine's default (TESSDATA_PREFIX honoured).
  std::string data_folder;
  // The user's languages in order of preference ("uk", "ru_RU.UTF-8", "en"); unset: from the
  // environment, the first set of LANGUAGE (a colon list), LC_ALL, LC_MESSAGES, LANG.
  std::optional<std::vector<std::string>> profile_languages;
  TextLayout layout = TextLayout::one_block;
  // English added to Russian and Ukrainian when installed, for Latin letters among Cyrillic ones.
  bool latin = false;
  // The only characters the engine may read (UTF-8); empty: every character of its languages.
  std::string characters;
};

// An engine for Russian and Ukrainian (Ukrainian added when installed); without Russian, an engine
// for the first profile language that is installed (uk, ru, en). nullptr when neither exists.
std::unique_ptr<TextRecognizer> make_text_recognizer(const TextRecognizerOptions& options = {});

// The installed recognition languages (every *.traineddata but "osd"), in file-name order, as
// tags: "en", "ru", "uk" for the three the program knows, otherwise the file's name.
std::vector<std::string> recognizer_languages(const TextRecognizerOptions& options = {});

}  // namespace platform
