// make_assets <folder>: writes every template the vision loads, cropped from what the scene
// painter draws, so that the simulated game and the detectors agree. Deterministic: no clock,
// no unseeded randomness.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "core/pynum.h"
#include "line_assets.h"
#include "platform/files.h"
#include "rod_assets.h"
#include "scene/fish_icons.h"
#include "scene/scene.h"
#include "tasks/offer_guard.h"
#include "trophy_art.h"
#include "window_art.h"

namespace {

void write_png(const std::filesystem::path& path, const cv::Mat& image) {
  std::vector<uchar> bytes;
  if (!cv::imencode(".png", image, bytes, {cv::IMWRITE_PNG_COMPRESSION, 9}))
    throw std::runtime_error("cannot encode " + path.string());
  platform::write_atomic(path, std::string(bytes.begin(), bytes.end()));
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

// The centroid of the key cap painted inside `cap`, as the offer detector finds it.
cv::Point2d cap_centre(const std::vector<cv::Point2d>& caps, const cv::Rect& cap) {
  for (const cv::Point2d& c : caps)
    if (cap.contains(cv::Point(static_cast<int>(c.x), static_cast<int>(c.y)))) return c;
  throw std::runtime_error("the painted offer prompt shows no key cap at its place");
}

cv::Mat cut_cap(const cv::Mat& gray, const cv::Point2d& centre) {
  const int half = tasks::kKeyCapSide / 2;
  const cv::Point at(static_cast<int>(core::round_half_even(centre.x)) - half,
                     static_cast<int>(core::round_half_even(centre.y)) - half);
  return gray(cv::Rect(at, cv::Size(tasks::kKeyCapSide, tasks::kKeyCapSide))).clone();
}

// The Y and N key caps, cut 32x32 around their centroids. Telling the letters apart is what makes
// a swapped pair no offer, so each template must score below the detector's 0.6 on the other cap.
void write_offer_templates(const std::filesystem::path& folder) {
  scene::Scene prompt;
  prompt.offer.emplace();
  cv::Mat gray;
  cv::cvtColor(scene::paint(prompt), gray, cv::COLOR_BGR2GRAY);
  const std::vector<cv::Point2d> caps = tasks::key_caps(gray);
  const cv::Point2d y_centre = cap_centre(caps, scene::kOfferYCap);
  const cv::Point2d n_centre = cap_centre(caps, scene::kOfferNCap);
  const cv::Mat y = cut_cap(gray, y_centre);
  const cv::Mat n = cut_cap(gray, n_centre);
  const double n_on_y = tasks::OfferDetector::letter(gray, y_centre, n);
  const double y_on_n = tasks::OfferDetector::letter(gray, n_centre, y);
  if (n_on_y >= 0.6 || y_on_n >= 0.6)
    throw std::runtime_error("the Y and N key caps look alike (N on Y " + std::to_string(n_on_y) + ", Y on N " +
                             std::to_string(y_on_n) + ")");
  write_png(folder / "offer_key_n.png", n);
  write_png(folder / "offer_key_y.png", y);
}

// The inventory's fish icons: a colour picture and its 0/255 mask per key.
void write_fish_icons(const std::filesystem::path& folder) {
  for (std::size_t kind = 0; kind < scene::kFishIconKeys.size(); ++kind) {
    const scene::FishIcon icon = scene::fish_icon(static_cast<int>(kind));
    const std::string stem = "bag_fish_" + std::string(scene::kFishIconKeys[kind]);
    write_png(folder / (stem + ".png"), icon.picture);
    write_png(folder / (stem + "_mask.png"), icon.mask);
  }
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
    write_offer_templates(folder);
    window_art::write_window_art(folder / "orlim");
    rod_assets::write_rod_assets(folder);
    write_fish_icons(folder);
    trophy_art::write_trophy_art(folder);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_assets: %s\n", e.what());
    return 1;
  }
  return 0;
}
