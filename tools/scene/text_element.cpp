#include "scene/text_element.h"

#include <filesystem>
#include <map>
#include <stdexcept>

#include <opencv2/freetype.hpp>
#include <opencv2/imgproc.hpp>

namespace scene {
namespace {

struct FontFile {
  const char* path;
  const char* package;
};

FontFile font_file(TextFont font) {
  switch (font) {
    case TextFont::sans:
      return {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "fonts-dejavu-core"};
    case TextFont::sans_bold:
      return {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "fonts-dejavu-core"};
    case TextFont::inter:
      return {"/usr/share/fonts/opentype/inter/Inter-Regular.otf", "fonts-inter"};
    case TextFont::inter_bold:
      return {"/usr/share/fonts/opentype/inter/Inter-Bold.otf", "fonts-inter"};
    case TextFont::sans_condensed:
      return {"/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf", "fonts-dejavu-extra"};
    case TextFont::sans_condensed_bold:
      return {"/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf", "fonts-dejavu-extra"};
    case TextFont::sans_light:
      return {"/usr/share/fonts/truetype/dejavu/DejaVuSans-ExtraLight.ttf", "fonts-dejavu-extra"};
    case TextFont::inter_thin:
      return {"/usr/share/fonts/opentype/inter/Inter-Thin.otf", "fonts-inter"};
    case TextFont::inter_light:
      return {"/usr/share/fonts/opentype/inter/Inter-Light.otf", "fonts-inter"};
    case TextFont::inter_medium:
      return {"/usr/share/fonts/opentype/inter/Inter-Medium.otf", "fonts-inter"};
    case TextFont::inter_semibold:
      return {"/usr/share/fonts/opentype/inter/Inter-SemiBold.otf", "fonts-inter"};
    case TextFont::inter_black:
      return {"/usr/share/fonts/opentype/inter/Inter-Black.otf", "fonts-inter"};
  }
  throw std::invalid_argument("unknown font");
}

// Loaded once per thread and font: the FreeType objects are not shared between threads.
cv::freetype::FreeType2& face(TextFont font) {
  thread_local std::map<TextFont, cv::Ptr<cv::freetype::FreeType2>> faces;
  cv::Ptr<cv::freetype::FreeType2>& loaded = faces[font];
  if (!loaded) {
    const FontFile file = font_file(font);
    if (!std::filesystem::is_regular_file(file.path)) {
      throw std::runtime_error(std::string("font ") + file.path + " is missing: install the Debian package " +
                               file.package);
    }
    cv::Ptr<cv::freetype::FreeType2> made = cv::freetype::createFreeType2();
    made->loadFontData(file.path, 0);
    loaded = made;
  }
  return *loaded;
}

}  // namespace

cv::Size text_box(const std::string& utf8, const TextStyle& style) {
  int baseline = 0;
  cv::Size size = face(style.font).getTextSize(utf8, style.height, -1, &baseline);
  size.height += baseline;
  return size + cv::Size(2 * style.outline, 2 * style.outline);
}

void draw_text(cv::Mat& frame, const std::string& utf8, cv::Point top_left, const TextStyle& style) {
  cv::freetype::FreeType2& font = face(style.font);
  // With a top-left image origin putText places the text by the top-left corner of its box.
  const cv::Point origin = top_left + cv::Point(style.outline, style.outline);
  if (style.outline > 0) {
    font.putText(frame, utf8, origin, style.height, style.outline_colour, 2 * style.outline, cv::LINE_AA, false);
  }
  font.putText(frame, utf8, origin, style.height, style.colour, -1, cv::LINE_AA, false);
}

}  // namespace scene
