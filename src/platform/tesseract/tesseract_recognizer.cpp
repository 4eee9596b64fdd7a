// The Tesseract backend of platform::TextRecognizer.
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

// After Tesseract: Leptonica's box lists, which the layout analysis hands out.
#include <leptonica/allheaders.h>

#include <algorithm>
#include <memory>
#include <utility>

#include <opencv2/imgproc.hpp>

#include "platform/platform_error.h"
#include "platform/tesseract/language_packs.h"
#include "platform/text_recognizer.h"

namespace platform {
namespace {

using tesseract::PageIteratorLevel;

// Screen captures carry no resolution; Tesseract would guess one from whatever it takes for text
// (icons and frames included), and its layout thresholds follow that guess from picture to
// picture. Layout analysis works with this one resolution instead.
constexpr char kLayoutResolution[] = "150";

// White pixels round a found line when it is read on its own: the line recogniser wants some
// background round the letters.
constexpr int kLineBorder = 10;

// Owners of the Leptonica objects that the layout analysis hands out.
struct BoxList {
  Boxa* boxes = nullptr;
  ~BoxList() { boxaDestroy(&boxes); }
};
struct PictureList {
  Pixa* pictures = nullptr;
  ~PictureList() { pixaDestroy(&pictures); }
};
struct Picture {
  Pix* pix = nullptr;
  ~Picture() { pixDestroy(&pix); }
};

class TesseractRecognizer final : public TextRecognizer {
 public:
  TesseractRecognizer(std::unique_ptr<tesseract::TessBaseAPI> api, TextLayout layout)
      : api_(std::move(api)), layout_(layout) {}
  ~TesseractRecognizer() override { api_->End(); }

  std::vector<TextLine> recognize(const cv::Mat& bgr) override { return run(bgr, nullptr); }

  std::vector<TextLine> recognize_unless(const cv::Mat& bgr, const std::atomic<bool>& cancel) override {
    if (cancel.load()) throw_cancelled();
    // Tesseract asks the monitor between words; a recognition cut short ends with a partial
    // result, which is dropped. One that got to its end is kept, whenever the flag was set.
    struct Watch {
      const std::atomic<bool>& cancel;
      bool cut = false;
    } watch{cancel};
    tesseract::ETEXT_DESC monitor;
    monitor.cancel_this = &watch;
    monitor.cancel = [](void* watched, int) {
      Watch& w = *static_cast<Watch*>(watched);
      w.cut = w.cut || w.cancel.load();
      return w.cut;
    };
    return run(bgr, &monitor, &watch.cut);
  }

 private:
  [[noreturn]] static void throw_cancelled() { throw PlatformError("ocr_cancelled", "text recognition was cancelled"); }

  // `cut` (with a monitor) tells afterwards whether the monitor stopped the recognition.
  std::vector<TextLine> run(const cv::Mat& bgr, tesseract::ETEXT_DESC* monitor, const bool* cut = nullptr) {
    if (bgr.empty() || bgr.type() != CV_8UC3) {
      throw PlatformError("ocr_image_invalid", "text recognition needs a non-empty 8-bit B,G,R image");
    }
    // Tesseract reads R,G,B from one buffer; the conversion also closes the row gaps of a view.
    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    struct ClearResults {
      tesseract::TessBaseAPI& api;
      ~ClearResults() { api.Clear(); }
    } clear_after{*api_};
    api_->SetImage(rgb.data, rgb.cols, rgb.rows, 3, static_cast<int>(rgb.step));
    if (layout_ == TextLayout::find_blocks) return read_found_lines(monitor, cut);
    recognize_area(monitor, cut);
    return read_lines();
  }

  void recognize_area(tesseract::ETEXT_DESC* monitor, const bool* cut) {
    const int status = api_->Recognize(monitor);
    if (cut != nullptr && *cut) throw_cancelled();
    if (status != 0) throw PlatformError("ocr_failed", "text recognition failed");
  }

  // The page layout finds the lines of text wherever they stand (a small label beside pictures
  // and frames); each line is then read on its own, as the layout binarised it for the whole
  // page. Read as a whole page instead, the same label came back as nothing, or one letter a
  // line, depending on the pictures around it; cut out of the picture again, a line was binarised
  // anew by what else lay in its box.
  std::vector<TextLine> read_found_lines(tesseract::ETEXT_DESC* monitor, const bool* cut) {
    api_->SetPageSegMode(tesseract::PSM_SPARSE_TEXT);
    PictureList pictures;
    BoxList found;
    found.boxes = api_->GetComponentImages(tesseract::RIL_TEXTLINE, true, &pictures.pictures, nullptr);
    api_->SetPageSegMode(tesseract::PSM_SINGLE_LINE);
    std::vector<TextLine> lines;
    const int count =
        found.boxes && pictures.pictures ? std::min(boxaGetCount(found.boxes), pixaGetCount(pictures.pictures)) : 0;
    for (int i = 0; i < count; ++i) {
      l_int32 x = 0, y = 0, w = 0, h = 0;
      if (boxaGetBoxGeometry(found.boxes, i, &x, &y, &w, &h) != 0) continue;
      Picture line{pixaGetPix(pictures.pictures, i, L_CLONE)};
      if (line.pix == nullptr) continue;
      Picture framed{pixAddBorder(line.pix, kLineBorder, 0)};
      if (framed.pix == nullptr) continue;
      api_->SetImage(framed.pix);
      recognize_area(monitor, cut);
      for (TextLine& read : read_lines({x - kLineBorder, y - kLineBorder})) lines.push_back(std::move(read));
    }
    return lines;
  }

  // The lines of the last recognition, word boxes moved by `offset`.
  std::vector<TextLine> read_lines(cv::Point offset = {}) {
    std::vector<TextLine> lines;
    std::unique_ptr<tesseract::ResultIterator> it(api_->GetIterator());
    if (!it) return lines;
    constexpr PageIteratorLevel kWord = tesseract::RIL_WORD;
    bool first = true;
    for (; !it->Empty(kWord); first = false) {
      if (first || it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) lines.emplace_back();
      const std::unique_ptr<char[]> text(it->GetUTF8Text(kWord));
      int left = 0, top = 0, right = 0, bottom = 0;
      if (text && *text.get() && it->BoundingBox(kWord, &left, &top, &right, &bottom)) {
        lines.back().words.push_back(
            {text.get(), double(left + offset.x), double(top + offset.y), double(right - left), double(bottom - top)});
      }
      if (!it->Next(kWord)) break;
    }
    std::erase_if(lines, [](const TextLine& line) { return line.words.empty(); });
    for (TextLine& line : lines) {
      for (const TextWord& word : line.words) {
        if (!line.text.empty()) line.text += ' ';
        line.text += word.text;
      }
    }
    return lines;
  }

  std::unique_ptr<tesseract::TessBaseAPI> api_;
  const TextLayout layout_;
};

// An engine for `languages` ("rus+ukr"), or nullptr when `required` did not load.
std::unique_ptr<TextRecognizer> open_engine(const TextRecognizerOptions& options, const std::string& languages,
                                            const std::string& required) {
  auto api = std::make_unique<tesseract::TessBaseAPI>();
  const char* folder = options.data_folder.empty() ? nullptr : options.data_folder.c_str();
  if (api->Init(folder, languages.c_str(), tesseract::OEM_DEFAULT) != 0) return nullptr;
  if (options.layout == TextLayout::find_blocks) api->SetVariable("user_defined_dpi", kLayoutResolution);
  if (options.layout == TextLayout::one_line) api->SetPageSegMode(tesseract::PSM_SINGLE_LINE);
  if (!options.characters.empty()) api->SetVariable("tessedit_char_whitelist", options.characters.c_str());
  std::vector<std::string> loaded;
  api->GetLoadedLanguagesAsVector(&loaded);
  if (std::find(loaded.begin(), loaded.end(), required) == loaded.end()) {
    api->End();
    return nullptr;
  }
  return std::make_unique<TesseractRecognizer>(std::move(api), options.layout);
}

}  // namespace

std::unique_ptr<TextRecognizer> make_text_recognizer(const TextRecognizerOptions& options) {
  namespace packs = tesseract_packs;
  const std::string folder = packs::data_folder(options);
  if (packs::installed(folder, "rus")) {
    std::string languages = packs::installed(folder, "ukr") ? "rus+ukr" : "rus";
    if (options.latin && packs::installed(folder, "eng")) languages += "+eng";
    if (auto engine = open_engine(options, languages, "rus")) {
      return engine;
    }
  }
  for (const std::string& pack : packs::profile_packs(options)) {
    if (packs::installed(folder, pack)) return open_engine(options, pack, pack);
  }
  return nullptr;
}

std::vector<std::string> recognizer_languages(const TextRecognizerOptions& options) {
  std::vector<std::string> tags;
  for (const std::string& pack : tesseract_packs::installed_packs(tesseract_packs::data_folder(options))) {
    tags.push_back(tesseract_packs::pack_tag(pack));
  }
  return tags;
}

}  // namespace platform
