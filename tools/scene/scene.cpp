#include "scene/scene.h"

#include <opencv2/imgproc.hpp>

namespace scene {
namespace {

const cv::Mat& water() {
  static const cv::Mat picture = [] {
    cv::Mat frame(kFrameHeight, kFrameWidth, CV_8UC3);
    draw_water(frame);
    return frame;
  }();
  return picture;
}

void add_noise(cv::Mat& frame, double sigma, std::uint64_t seed) {
  cv::RNG rng(seed * 0x9E3779B97F4A7C15ull + 17);
  cv::Mat noise(frame.size(), CV_16SC3);
  rng.fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(sigma));
  cv::Mat wide;
  frame.convertTo(wide, CV_16SC3);
  wide += noise;
  wide.convertTo(frame, CV_8UC3);
}

}  // namespace

cv::Mat paint(const Scene& scene) {
  cv::Mat frame;
  if (scene.background.empty()) {
    frame = water().clone();
  } else {
    cv::resize(scene.background, frame, cv::Size(kFrameWidth, kFrameHeight), 0, 0, cv::INTER_AREA);
  }
  if (scene.distractors > 0) draw_distractors(frame, scene.distractors, scene.seed);
  for (const auto& w : scene.words) draw_word(frame, w);
  if (scene.cast_ready) draw_cast_ready(frame, scene.cast_ready_shift);
  if (scene.choice_dialog) draw_choice_dialog(frame, scene.choice_shift, scene.release_shift, scene.inventory_full);
  draw_aim_dot(frame, scene.aim_dot);
  draw_need_chip(frame, kFoodChip, scene.food_chip, false);
  draw_need_chip(frame, kWaterChip, scene.water_chip, true);
  if (scene.offer) draw_offer_prompt(frame, *scene.offer);
  if (scene.trap) draw_trap_strip(frame, *scene.trap);
  draw_catch_title(frame, scene.catch_title, scene.catch_title_shift);
  if (!scene.loss_message.empty()) draw_loss_message(frame, scene.loss_message, scene.loss_message_at);
  if (scene.rod_warning) draw_rod_warning(frame, *scene.rod_warning);
  if (scene.rod_menu) draw_rod_menu(frame, *scene.rod_menu);
  if (scene.rod_tooltip) draw_rod_tooltip(frame, *scene.rod_tooltip);
  if (scene.inventory) draw_inventory(frame, *scene.inventory);
  if (scene.brightness != 1.0) frame.convertTo(frame, -1, scene.brightness, 0.0);
  if (scene.noise_sigma > 0.0) add_noise(frame, scene.noise_sigma, scene.seed);
  if (scene.window != frame.size()) {
    const bool shrink = scene.window.width < frame.cols || scene.window.height < frame.rows;
    cv::Mat client;
    cv::resize(frame, client, scene.window, 0, 0, shrink ? cv::INTER_AREA : cv::INTER_LINEAR);
    frame = client;
  }
  return frame;
}

Scene word_scene(const std::string& word) {
  Scene s;
  s.words.push_back({word, default_word_anchor(word)});
  return s;
}

}  // namespace scene
