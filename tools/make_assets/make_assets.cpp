// make_assets <folder>: writes every template the vision loads, cropped from what the scene
// painter draws, so that the simulated game and the detectors agree. Deterministic: no clock,
// no unseeded randomness.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "core/files.h"
#include "line_assets.h"
#include "window_art.h"
#include "scene/scene.h"

namespace {

void write_png(const std::filesystem::path& path, const cv::Mat& image) {
  std::vector<uchar> bytes;
  if (!cv::imencode(".png", image, bytes, {cv::IMWRITE_PNG_COMPRESSION, 9}))
    throw std::runtime_error("cannot encode " + path.string());
  core::write_atomic(path, std::string(bytes.begin(), bytes.end()));
}

cv::Mat grey_crop(const cv::Mat& frame, cv::Rect box) {
  cv::Mat grey;
  cv::cvtColor(frame(box), grey, cv::COLOR_BGR2GRAY);
  return grey;
}

void write_word_templates(const std::filesystem::path& folder) {
  for (const auto word : scene::kHudWords) {
    const std::string name(word);
    const cv::Mat frame = scene::paint(scene::word_scene(name));
    const cv::Rect box(scene::default_word_anchor(name), scene::word_size(name));
    write_png(folder / (name + ".png"), grey_crop(frame, box));
  }
}

void write_choice_templates(const std::filesystem::path& folder) {
  scene::Scene dialog;
  dialog.choice_dialog = true;
  const cv::Mat frame = scene::paint(dialog);
  write_png(folder / "choice_keep.png", grey_crop(frame, scene::kKeepButton));
  write_png(folder / "choice_release.png", grey_crop(frame, scene::kReleaseButton));
}

void write_cast_ready_templates(const std::filesystem::path& folder) {
  scene::Scene setup;
  setup.cast_ready = true;
  const cv::Mat frame = scene::paint(setup);
  write_png(folder / "cast_ready_prompt.png", frame(scene::kCastPrompt).clone());
  write_png(folder / "cast_ready_options.png", frame(scene::kCastOptions).clone());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_assets <assets folder>\n");
    return 2;
  }
  try {
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    write_word_templates(folder);
    write_choice_templates(folder);
    write_cast_ready_templates(folder);
    line_assets::write_line_assets(folder);
    window_art::write_window_art(folder / "orlim");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_assets: %s\n", e.what());
    return 1;
  }
  return 0;
}
