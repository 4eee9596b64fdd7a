#include "rod_assets.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/files.h"
#include "scene/scene.h"
#include "scene/text_element.h"
#include "vision/rod/rod_vision.h"

namespace rod_assets {
namespace {

void write_png(const std::filesystem::path& path, const cv::Mat& image) {
  std::vector<uchar> bytes;
  if (!cv::imencode(".png", image, bytes, {cv::IMWRITE_PNG_COMPRESSION, 9}))
    throw std::runtime_error("cannot encode " + path.string());
  platform::write_atomic(path, std::string(bytes.begin(), bytes.end()));
}

void require(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error("rod pictures: " + what);
}

void require_size(const std::string& name, const cv::Mat& image, cv::Size most, cv::Size least = {1, 1}) {
  require(
      image.cols <= most.width && image.rows <= most.height && image.cols >= least.width && image.rows >= least.height,
      name + " is " + std::to_string(image.cols) + "x" + std::to_string(image.rows));
}

// The template, halved at both parities, is still found in the halved region it was cut from.
void require_survives_halving(const std::string& name, const cv::Mat& templ, const cv::Mat& frame,
                              const vision::RefRegion& region) {
  cv::Mat half;
  cv::resize(frame(region.rect()), half, cv::Size(region.rect().width / 2, region.rect().height / 2), 0, 0,
             cv::INTER_AREA);
  const double score = vision::best_score(vision::edges(half), vision::half_patterns(templ));
  require(score > 0.8, name + " at half scale scores only " + std::to_string(score));
}

cv::Mat paint_menu(bool missing) {
  scene::Scene s;
  scene::RodMenu menu;
  menu.missing = missing;
  if (missing) menu.message = "Не вистачає: котушка, гачок";
  s.rod_menu = menu;
  return scene::paint(s);
}

double score_in(const cv::Mat& frame, const cv::Rect& cell, const cv::Mat& templ) {
  return vision::template_score(vision::edges(frame(cell)), vision::edges(templ));
}

// Each slot picture's edges stay apart from every other picture and from a plain slot.
void require_icons_apart(const std::vector<std::pair<std::string, cv::Mat>>& icons) {
  cv::Mat plain = scene::paint({});
  const cv::Rect slot(100, 100, scene::kRodSlotSide, scene::kRodSlotSide);
  cv::rectangle(plain, slot, cv::Scalar(165, 160, 150), cv::FILLED);
  cv::rectangle(plain, cv::Rect(103, 103, 82, 82), cv::Scalar(30, 28, 26), cv::FILLED);
  for (const auto& [name, icon] : icons) {
    require(score_in(plain, slot, icon) <= 0.7, name + " is seen in a plain slot");
    for (const auto& [other, other_icon] : icons) {
      if (other == name) continue;
      cv::Mat frame = plain.clone();
      other_icon.copyTo(frame(cv::Rect(112, 112, other_icon.cols, other_icon.rows)));
      const double s = score_in(frame, slot, icon);
      require(s <= 0.7, name + " scores " + std::to_string(s) + " on " + other);
    }
  }
}

void require_baits_apart(const std::vector<cv::Mat>& greys) {
  for (std::size_t a = 0; a < greys.size(); ++a) {
    for (std::size_t b = 0; b < greys.size(); ++b) {
      if (a == b) continue;
      cv::Mat cell(80, 80, CV_8UC1, cv::Scalar(28));
      greys[b].copyTo(cell(cv::Rect(8, 8, greys[b].cols, greys[b].rows)));
      const double s = vision::template_score(cell, greys[a]);
      require(s < 0.73, "two bait pictures correlate at " + std::to_string(s));
    }
  }
}

}  // namespace

void write_rod_assets(const std::filesystem::path& folder) {
  const std::filesystem::path out = folder / "rod";
  std::filesystem::create_directories(out);

  scene::Scene warning_scene;
  warning_scene.rod_warning = scene::kRodWarningAt;
  const cv::Mat warning_frame = scene::paint(warning_scene);
  const cv::Mat broken = warning_frame(cv::Rect(scene::kRodWarningAt, scene::kRodWarningSize)).clone();
  require_size("broken.png", broken, {520, 350}, {122, 18});
  require_survives_halving("broken.png", broken, warning_frame, vision::kWarningRegion);
  require_survives_halving("the warning header", broken(vision::kWarningHeader).clone(), warning_frame,
                           vision::kWarningRegion);

  const cv::Mat ready_frame = paint_menu(false), missing_frame = paint_menu(true);
  const cv::Mat ready = ready_frame(scene::kRodStatusBlock).clone();
  const cv::Mat missing = missing_frame(scene::kRodStatusBlock).clone();
  require_size("ready.png", ready, {1020, 105});
  require_size("missing.png", missing, {1020, 105});
  require_survives_halving("ready.png", ready, ready_frame, vision::kProbeStrip);
  require_survives_halving("missing.png", missing, missing_frame, vision::kProbeStrip);
  const cv::Rect strip = vision::kAnchorStrip.rect();
  require(score_in(ready_frame, strip, missing) < 0.57, "missing.png is seen on the ready strip");
  require(score_in(missing_frame, strip, ready) < 0.67, "ready.png is seen on the missing strip");
  const cv::Rect message(
      scene::kRodMessageAt,
      scene::text_box("Не вистачає: котушка, волосінь, грузило, гачок, наживка", {scene::TextFont::sans_bold, 28}));
  require((message & scene::kRodStatusBlock).empty(), "the message runs into the status block");

  const std::vector<std::pair<std::string, cv::Mat>> icons = {
      {"trash.png", scene::trash_icon()},
      {"empty_sinker.png", scene::empty_slot_icon(scene::EmptyIcon::sinker)},
      {"empty_hook.png", scene::empty_slot_icon(scene::EmptyIcon::hook)},
      {"empty_bait.png", scene::empty_slot_icon(scene::EmptyIcon::bait)}};
  for (const auto& [name, icon] : icons) require_size(name, icon, {72, 72});
  require_icons_apart(icons);

  const std::vector<std::string> bait_files = {"bait_worms.png", "bait_bread.png", "bait_corn.png"};
  const std::vector<std::string> baits = scene::pictured_baits();
  std::vector<cv::Mat> greys;
  for (const std::string& name : baits) {
    cv::Mat grey;
    cv::cvtColor(scene::bait_picture(name), grey, cv::COLOR_BGR2GRAY);
    require_size(name, grey, {80, 80});
    greys.push_back(grey);
  }
  require_baits_apart(greys);

  write_png(out / "broken.png", broken);
  write_png(out / "ready.png", ready);
  write_png(out / "missing.png", missing);
  for (const auto& [name, icon] : icons) write_png(out / name, icon);
  for (std::size_t i = 0; i < greys.size(); ++i) write_png(out / bait_files[i], greys[i]);
}

}  // namespace rod_assets
