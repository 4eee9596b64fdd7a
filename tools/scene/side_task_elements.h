#pragma once
// The game elements the side tasks watch: the food and water chips at the bottom edge, another
// player's offer prompt with its Y and N key caps, and the trap minigame's strip (track, green
// zone, white marker, bright stripe above the track). Reference-frame geometry (1920 x 1080).
#include <opencv2/core/mat.hpp>
#include <opencv2/core/types.hpp>

namespace scene {

// Need chips.
inline const cv::Rect kFoodChip{342, 1020, 60, 28};
inline const cv::Rect kWaterChip{412, 1020, 62, 28};

enum class ChipLook { hidden, normal, low };  // low: the chip turns red

// Offer prompt: a panel with the Y cap (accept) on the left and the N cap (decline) `gap` px (440
// by default) to its right, both on one row; `shift` moves the whole prompt. The panel reaches
// 60 px beyond each cap's centre.
inline const cv::Rect kOfferPanel{690, 820, 560, 112};
inline const cv::Rect kOfferYCap{730, 868, 34, 34};
inline const cv::Rect kOfferNCap{1170, 868, 34, 34};

inline constexpr int kOfferDefaultGap = 440;

struct OfferPrompt {
  cv::Point shift{0, 0};
  bool swapped = false;        // N on the left and Y on the right (a picture that is no offer)
  int gap = kOfferDefaultGap;  // columns from the left cap to the right cap
};

// The panel of `prompt` as drawn.
cv::Rect offer_panel(const OfferPrompt& prompt);

// Trap strip: the track over columns 1707..1716 and rows 358..681, the marker across columns
// 1697..1727, the stripe over rows 350..353 of the same columns.
inline constexpr int kTrapTrackLeft = 1707;
inline constexpr int kTrapTrackWidth = 10;
inline constexpr int kTrapTrackTop = 358;
inline constexpr int kTrapTrackEnd = 682;  // exclusive
inline const cv::Rect kTrapMarkerSpan{1697, 0, 31, 0};
inline const cv::Rect kTrapStripe{1697, 350, 31, 4};
inline const cv::Rect kTrapPanel{1688, 338, 48, 356};

struct TrapStrip {
  int zone_top = 400;     // first green row
  int zone_bottom = 460;  // last green row
  int marker_top = 428;   // first white row of the marker; a marker outside the panel is not drawn
  int marker_rows = 4;
  bool stripe = true;
};

void draw_need_chip(cv::Mat& frame, const cv::Rect& chip, ChipLook look, bool water);
void draw_offer_prompt(cv::Mat& frame, const OfferPrompt& prompt);
void draw_trap_strip(cv::Mat& frame, const TrapStrip& strip);

// The reference row of the marker's centre as the strip shows it.
inline double trap_marker_centre(const TrapStrip& strip) { return strip.marker_top + (strip.marker_rows - 1) / 2.0; }

}  // namespace scene
