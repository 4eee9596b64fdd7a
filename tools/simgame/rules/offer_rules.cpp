#include "rules/offer_rules.h"

#include <algorithm>
#include <cmath>

#include "core/json.h"
#include "scene/bite_line.h"
#include "scene/line_readout.h"
#include "scene/scene_geometry.h"
#include "scene_reel/reel_hud.h"

namespace simgame {
namespace {

cv::Rect word_plate(const char* word) { return {scene::default_word_anchor(word), scene::word_size(word)}; }

double hundredths(double v) { return std::round(v * 100.0) / 100.0; }

}  // namespace

const std::vector<cv::Rect>& offer_keep_clear() {
  static const std::vector<cv::Rect> rects = [] {
    const cv::Point hook = scene::default_word_anchor("hook");
    const cv::Point reel = scene::default_word_anchor("reel");
    std::vector<cv::Rect> r;
    for (const char* word : {"hook", "reel", "cast", "cast_power"}) r.push_back(word_plate(word));
    r.push_back({hook.x, hook.y - scene::kBiteLineTopAboveAnchor, scene::kBiteLineColumns, scene::kBiteLineRows});
    r.push_back(scene::kReadoutPlate + hook);
    r.push_back({reel.x - 50, reel.y - 65, 300, 60});  // the reel HUD's crop
    r.push_back(scene::kChoiceRegion);
    r.push_back(scene::kFoodChip);
    r.push_back(scene::kWaterChip);
    r.push_back(scene::kLossMessageArea);
    return r;
  }();
  return rects;
}

scene::OfferPrompt place_offer(std::mt19937_64& rng) {
  std::uniform_int_distribution<int> gap(360, 620);
  std::uniform_int_distribution<int> dx(kOfferRegion.x - scene::kOfferPanel.x,
                                        kOfferRegion.br().x - scene::kOfferPanel.br().x);
  std::uniform_int_distribution<int> dy(kOfferRegion.y - scene::kOfferPanel.y,
                                        kOfferRegion.br().y - scene::kOfferPanel.br().y);
  for (int attempt = 0; attempt < 100000; ++attempt) {
    scene::OfferPrompt p;
    p.gap = gap(rng);
    p.shift = {dx(rng), dy(rng)};
    const cv::Rect panel = scene::offer_panel(p);
    if ((panel & kOfferRegion) != panel) continue;
    const auto& clear = offer_keep_clear();
    if (std::none_of(clear.begin(), clear.end(), [&](const cv::Rect& r) { return (r & panel).area() > 0; })) return p;
  }
  // Unreachable with the game's geometry: the upper right of the region is always free.
  scene::OfferPrompt fallback;
  fallback.gap = 400;
  fallback.shift = {1100 - scene::kOfferPanel.x, kOfferRegion.y - scene::kOfferPanel.y};
  return fallback;
}

OfferRules::OfferRules(const OfferSettings& settings, double start, std::uint64_t seed)
    : settings_(settings), start_(start), rng_(seed) {
  std::sort(settings_.at.begin(), settings_.at.end());
}

void OfferRules::advance(double now, const GameEvents& events) {
  if (prompt_ && now - shown_at_ >= settings_.expire_seconds)
    end("expired", shown_at_ + settings_.expire_seconds, events);
  if (prompt_ || next_ >= settings_.at.size() || now < start_ + settings_.at[next_]) return;
  ++next_;
  prompt_ = place_offer(rng_);
  shown_at_ = now;
  const cv::Rect panel = scene::offer_panel(*prompt_);
  events("offer_shown", {{"gap", prompt_->gap}, {"panel", {panel.x, panel.y, panel.width, panel.height}}});
}

bool OfferRules::answer(bool accept, double now, const GameEvents& events) {
  advance(now, events);
  if (!prompt_) return false;
  end(accept ? "accepted" : "declined", now, events);
  return true;
}

void OfferRules::end(const char* answer, double at, const GameEvents& events) {
  events("offer", {{"answer", answer}, {"after_s", hundredths(at - shown_at_)}});
  prompt_.reset();
}

}  // namespace simgame
