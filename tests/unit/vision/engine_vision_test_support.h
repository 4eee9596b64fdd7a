#pragma once
// Shared parts of the engine vision tests: a Vision on a fake clock (the ring search reads the
// same clock and keeps its own centre), and painted frames of each phase with distractors, noise,
// offsets from the default anchors and other client sizes, brought back to the reference frame
// as the engine loop does.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "app/profile_store.h"
#include "core/clock.h"
#include "core/json.h"
#include "scene/aim_rings.h"
#include "scene/bite_line.h"
#include "scene/scene.h"
#include "scene_reel/reel_hud.h"
#include "vision/cast/aim_rings.h"
#include "vision/engine/vision.h"

namespace engine_vision_test {

struct Look {
  double noise = 4.0;
  int distractors = 20;
  std::uint64_t seed = 3;
  cv::Size window{1920, 1080};  // client size; the frame is scaled back to 1920 x 1080
};

// Water with distractors, the elements drawn over them, then noise and the client size.
inline cv::Mat compose(const std::function<void(cv::Mat&)>& draw, const Look& look = {}) {
  cv::Mat base = scene::paint(scene::Scene{});
  scene::draw_distractors(base, look.distractors, look.seed);
  draw(base);
  scene::Scene s;
  s.background = base;
  s.noise_sigma = look.noise;
  s.seed = look.seed;
  s.window = look.window;
  cv::Mat client = scene::paint(s);
  if (client.size() == cv::Size(1920, 1080)) return client;
  cv::Mat reference;
  cv::resize(client, reference, cv::Size(1920, 1080), 0, 0, cv::INTER_LINEAR);
  return reference;
}

inline cv::Point anchor_of(const char* word, cv::Point offset = {0, 0}) {
  return scene::default_word_anchor(word) + offset;
}

// The bite line with a large wave left of the needle and two small pulses.
inline scene::BiteLine bite_line() {
  scene::BiteLine line;
  line.waves = {scene::flat_wave(40, 4, 7, 200), scene::flat_wave(230, 4, 7, 200), scene::hump_wave(90, 24, 26)};
  return line;
}

inline void draw_hook(cv::Mat& frame, cv::Point at, bool with_line = true) {
  scene::draw_word(frame, {"hook", at});
  if (with_line) scene::draw_bite_line(frame, at, bite_line());
}

inline void draw_reel(cv::Mat& frame, cv::Point at, bool with_word = true) {
  if (with_word) scene::draw_word(frame, {"reel", at});
  scene::ReelHud hud;
  hud.anchor = at;
  scene::draw_reel_hud(frame, hud);
}

// Target ring and green ring about `centre`.
inline void draw_rings(cv::Mat& frame, cv::Point2d centre, bool green = true) {
  scene::AimRings rings;
  rings.center = centre;
  if (!green) rings.ring_radius = 0;
  scene::draw_aim_rings(frame, rings);
}

inline cv::Mat hook_frame(cv::Point at, const Look& look = {}, bool with_line = true) {
  return compose([&](cv::Mat& f) { draw_hook(f, at, with_line); }, look);
}

inline cv::Mat reel_frame(cv::Point at, const Look& look = {}, bool with_word = true) {
  return compose([&](cv::Mat& f) { draw_reel(f, at, with_word); }, look);
}

inline cv::Mat water_frame(const Look& look = {}) {
  return compose([](cv::Mat&) {}, look);
}

// A Vision with the engine defaults on a fake clock; `adjust` may put fakes into its services.
struct Harness {
  explicit Harness(const std::function<void(vision::VisionServices&)>& adjust = {},
                   core::Json cfg = app::ENGINE_CONFIG()) {
    vision::VisionServices services;
    services.clock = &clock;
    services.rings = [this](const cv::Mat& image) { return vision::aim_rings(image, ring_state, clock); };
    if (adjust) adjust(services);
    vision = std::make_unique<vision::Vision>(std::move(cfg), std::move(services));
  }

  vision::Detection find_at(double t, const cv::Mat& frame) {
    clock.set(t);
    return vision->find(frame);
  }

  core::FakeClock clock{100.0};
  vision::RingCentreState ring_state;
  std::unique_ptr<vision::Vision> vision;
};

}  // namespace engine_vision_test
