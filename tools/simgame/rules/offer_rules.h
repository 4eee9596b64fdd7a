#pragma once
// Another player's offers: at each scheduled time a prompt appears with Y on the left and N on
// the right, 360 to 620 px apart, at a random place inside the offer region that covers none of
// the game's own elements. "y" accepts, "n" declines, and after the expiry time the offer lapses;
// each ends with "offer" {"answer", "after_s"}.
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include <opencv2/core/types.hpp>

#include "rules/chore_events.h"
#include "rules/chore_settings.h"
#include "scene/side_task_elements.h"

namespace simgame {

// The rectangle the prompt stays inside, and the elements it never covers: the HUD words, the bite
// line and its readout, the reel HUD, the result buttons, the need chips and the loss messages.
inline const cv::Rect kOfferRegion{300, 560, 1320, 480};
const std::vector<cv::Rect>& offer_keep_clear();

// A prompt at a random gap and place that satisfies the rules above.
scene::OfferPrompt place_offer(std::mt19937_64& rng);

class OfferRules {
 public:
  // `start`: the game's start, from which the scheduled times count.
  OfferRules(const OfferSettings& settings, double start, std::uint64_t seed);

  void advance(double now, const GameEvents& events);
  // The Y (`accept`) or N key at `now`; false when no offer was shown.
  bool answer(bool accept, double now, const GameEvents& events);

  const std::optional<scene::OfferPrompt>& prompt() const { return prompt_; }

 private:
  void end(const char* answer, double at, const GameEvents& events);

  OfferSettings settings_;
  double start_;
  std::mt19937_64 rng_;
  std::size_t next_ = 0;  // the next scheduled offer
  std::optional<scene::OfferPrompt> prompt_;
  double shown_at_ = 0.0;
};

}  // namespace simgame
