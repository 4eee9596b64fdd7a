#include "line_assets.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/files.h"
#include "scene/line_readout.h"
#include "scene/scene.h"
#include "vision/line/glyph_bank.h"
#include "vision/line/glyph_cut.h"
#include "vision/line/line_ocr.h"

namespace line_assets {
namespace {

// Together these show every character of a readout.
constexpr std::array<std::string_view, 2> kSampleTexts{"10.2m/34.5m", "67.8m/90.9m"};
// Client sizes whose frames, scaled back to the reference size, the bank also learns from.
const std::array<cv::Size, 3> kWindows{cv::Size(1920, 1080), cv::Size(1600, 900), cv::Size(1280, 720)};
const cv::Point kAnchor(810, 860);
constexpr double kNearDuplicate = 0.10;

// The readout crop of a frame painted at the reference size, as it comes back when a client of
// `window` size shows it and the engine scales that client to the reference size (area when
// shrinking, bilinear back up). Only a margin around the crop is scaled: the region starts and
// ends on multiples of 6 pixels, where both scalings repeat their pixel weights, so its inside
// comes out as from the whole frame.
cv::Mat painted_readout_crop(const scene::LineReadout& readout, cv::Size window) {
  cv::Mat frame = scene::paint(scene::Scene{});
  scene::draw_line_readout(frame, kAnchor, readout);
  const cv::Rect crop = scene::kReadoutBox + kAnchor;
  if (window == frame.size()) return frame(crop).clone();
  auto down = [](int v) { return v / 6 * 6; };
  auto up = [](int v) { return (v + 5) / 6 * 6; };
  const cv::Rect region(cv::Point(down(crop.x - 18), down(crop.y - 18)),
                        cv::Point(up(crop.br().x + 18), up(crop.br().y + 18)));
  const cv::Size client(region.width * window.width / frame.cols, region.height * window.height / frame.rows);
  cv::Mat small, back;
  cv::resize(frame(region), small, client, 0, 0, cv::INTER_AREA);
  cv::resize(small, back, region.size());
  return back(crop - region.tl()).clone();
}

struct Sample {
  std::string label;
  std::vector<std::uint8_t> glyph;  // 448 values 0/1
  double ratio;

  auto key() const { return std::tie(label, glyph, ratio); }
  bool operator<(const Sample& o) const { return key() < o.key(); }
};

// The readers' glyph error between two samples.
double glyph_error(const Sample& a, const Sample& b) {
  int differing = 0;
  for (std::size_t i = 0; i < a.glyph.size(); ++i) differing += a.glyph[i] != b.glyph[i];
  return differing / static_cast<double>(a.glyph.size()) + vision::kRatioWeight * std::abs(a.ratio - b.ratio);
}

void write_png(const std::filesystem::path& path, const cv::Mat& image) {
  std::vector<uchar> bytes;
  if (!cv::imencode(".png", image, bytes, {cv::IMWRITE_PNG_COMPRESSION, 9}))
    throw std::runtime_error("cannot encode " + path.string());
  platform::write_atomic(path, std::string(bytes.begin(), bytes.end()));
}

}  // namespace

vision::NpzArchive make_glyph_bank() {
  std::set<Sample> samples;
  cv::Mat glyph, neutral, mask;
  // Labels the boxes of one binarisation when they split the text into its glyphs exactly.
  auto learn = [&](std::string_view text, const std::vector<vision::GlyphBox>& boxes) {
    if (boxes.size() != text.size()) return false;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      vision::cut_glyph(mask, boxes[i], glyph);
      samples.insert({std::string(1, text[i]), std::vector<std::uint8_t>(glyph.datastart, glyph.dataend),
                      static_cast<double>(boxes[i].width) / boxes[i].height});
    }
    return true;
  };
  auto learn_thresholds = [&](std::string_view text, const cv::Mat& intensity, std::span<const int> thresholds) {
    for (const int t : thresholds) {
      vision::threshold_mask(intensity, neutral, t, mask);
      learn(text, vision::candidate_boxes(mask));
    }
  };

  for (std::size_t font = 0; font < scene::kReadoutFonts.size(); ++font)
    for (const cv::Size window : kWindows)
      for (int shift = 0; shift < (window == kWindows[0] ? 1 : 9); ++shift)
        for (const std::string_view text : kSampleTexts)
          for (const auto light :
               {scene::ReadoutLight::night, scene::ReadoutLight::daylight, scene::ReadoutLight::dim}) {
            scene::LineReadout readout;
            readout.text = std::string(text);
            readout.font = static_cast<int>(font);
            readout.light = light;
            readout.text_shift = {shift % 3, shift / 3};
            const cv::Mat crop = painted_readout_crop(readout, window);
            vision::neutral_mask(crop, neutral);
            if (light == scene::ReadoutLight::night) {
              mask = vision::fixed_threshold_mask(crop);
              if (!learn(text, vision::sorted_components(mask, 3)))
                throw std::runtime_error("line_digits.npz: \"" + readout.text + "\" in font " + std::to_string(font) +
                                         " does not split into its glyphs");
            }
            if (light != scene::ReadoutLight::dim)
              learn_thresholds(text, vision::daylight_intensity(crop), vision::kDaylightThresholds);
            if (light != scene::ReadoutLight::daylight)
              learn_thresholds(text, vision::contrast_intensity(crop), vision::kContrastThresholds);
          }

  std::vector<float> glyphs;
  std::vector<std::string> labels;
  std::vector<double> ratios;
  std::vector<const Sample*> kept;
  for (const Sample& s : samples) {
    // A sample within kNearDuplicate of a kept one of its label adds nothing to the bank.
    const bool near = std::any_of(kept.begin(), kept.end(), [&](const Sample* k) {
      return k->label == s.label && glyph_error(*k, s) <= kNearDuplicate;
    });
    if (near) continue;
    kept.push_back(&s);
    glyphs.insert(glyphs.end(), s.glyph.begin(), s.glyph.end());
    labels.push_back(s.label);
    ratios.push_back(s.ratio);
  }
  const std::size_t n = labels.size();
  return {{"glyphs", vision::NpyArray::of_floats({n, vision::kGlyphRows, vision::kGlyphColumns}, glyphs)},
          {"labels", vision::NpyArray::of_chars({n}, labels)},
          {"ratios", vision::NpyArray::of_doubles({n}, ratios)}};
}

cv::Mat lock_template(bool locked) {
  cv::Mat frame = scene::paint(scene::Scene{});
  scene::LineReadout readout;
  readout.locked = locked;
  scene::draw_line_readout(frame, kAnchor, readout);
  cv::Mat grey;
  cv::cvtColor(frame(scene::kLockTemplateBox + kAnchor), grey, cv::COLOR_BGR2GRAY);
  return grey;
}

void write_line_assets(const std::filesystem::path& folder) {
  platform::write_atomic(folder / "line_digits.npz", vision::format_npz(make_glyph_bank(), true));
  write_png(folder / "line_locked.png", lock_template(true));
  write_png(folder / "line_unlocked.png", lock_template(false));
}

}  // namespace line_assets
