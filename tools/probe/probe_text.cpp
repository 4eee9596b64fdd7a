// qf-probe ocr [--scale S] <png...>: the lines and word boxes that text recognition gives.
// qf-probe catch <png...>: the catch title of a result screen (any client size).
// qf-probe ocr-check [--tessdata DIR] [--languages LIST]: the start-up check's log line.
#include <cstdio>
#include <stdexcept>

#include "core/json.h"
#include "core/log.h"
#include "probe/probe.h"
#include "vision/catch_vision.h"
#include "vision/ocr_startup_check.h"
#include "vision/screen_text.h"

namespace probe {
namespace {

core::Json lines_json(const std::vector<platform::TextLine>& lines) {
  core::Json out = core::Json::array();
  for (const platform::TextLine& line : lines) {
    core::Json words = core::Json::array();
    for (const platform::TextWord& word : line.words) {
      words.push_back({{"text", word.text}, {"box", {word.x, word.y, word.width, word.height}}});
    }
    out.push_back({{"text", line.text}, {"words", std::move(words)}});
  }
  return out;
}

std::vector<std::string> comma_list(const std::string& text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    const std::string item = text.substr(start, comma - start);
    if (!item.empty()) items.push_back(item);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return items;
}

}  // namespace

int ocr_command(const std::vector<std::string>& args) {
  double scale = 1.0;
  std::vector<std::string> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--scale" && i + 1 < args.size()) {
      scale = std::stod(args[++i]);
      if (!(scale > 0.0)) throw std::invalid_argument("--scale takes a positive factor");
    } else {
      files.push_back(args[i]);
    }
  }
  vision::ScreenText text;
  return for_each_frame(files, "lines", [&](const cv::Mat& picture) {
    const auto lines = text.read(picture, scale);
    return core::Json{{"text", vision::plain(lines)}, {"lines", lines_json(lines)}};
  });
}

int catch_command(const std::vector<std::string>& args) {
  vision::CatchVision reader;
  return for_each_frame(args, "catch", [&](const cv::Mat& picture) { return reader.read(reference_frame(picture)); });
}

int ocr_check_command(const std::vector<std::string>& args) {
  platform::TextRecognizerOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--tessdata" && i + 1 < args.size()) {
      options.data_folder = args[++i];
    } else if (args[i] == "--languages" && i + 1 < args.size()) {
      options.profile_languages = comma_list(args[++i]);
    } else {
      throw std::invalid_argument("ocr-check takes --tessdata DIR and --languages LIST");
    }
  }
  core::Logger log("gui");
  auto sink = std::make_shared<core::MemorySink>();
  log.add_sink(sink);
  // The probe has no rod templates to load: that step of the check passes.
  vision::startup_check(
      log, [] {}, options)
      .reset();
  int status = 0;
  for (const core::LogRecord& record : sink->records()) {
    std::printf("%s %s\n", core::level_name(record.level), record.message().c_str());
    if (record.level >= core::LogLevel::error) {
      std::printf("%s\n", record.trace.c_str());
      status = 1;
    }
  }
  return status;
}

}  // namespace probe
