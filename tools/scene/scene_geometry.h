#pragma once
// Reference-frame (1920 x 1080) geometry of the painted fishing interface. Every element that the
// painter draws and every template that the asset generator crops comes from here.
#include <array>
#include <string_view>

#include <opencv2/core/types.hpp>

namespace scene {

inline constexpr int kFrameWidth = 1920;
inline constexpr int kFrameHeight = 1080;

// The five grey HUD words of the fishing phases, in the order the engine keeps its templates.
inline constexpr std::array<std::string_view, 5> kHudWords{"hook", "reel", "cast", "cast_power", "cast_power_day"};

// Size of a word's plate (its template); the anchor of a word is the plate's top-left corner.
cv::Size word_size(std::string_view word);
// Where the game shows the word when nothing moves it.
cv::Point default_word_anchor(std::string_view word);
// The word's text as drawn.
std::string_view word_text(std::string_view word);
// True for the daylight look of the cast-power word (dark text on a light plate).
bool word_is_daylight(std::string_view word);

// Catch-result dialog: the button strip the detector grabs, and the two buttons in it.
inline const cv::Rect kChoiceRegion{700, 755, 600, 130};
inline const cv::Rect kKeepButton{790, 812, 176, 46};      // centre (878, 835)
inline const cv::Rect kReleaseButton{1040, 812, 176, 46};  // centre (1128, 835): 250 px right
// The orange full-inventory band, 21 to 60 px above the keep centre (drawn only when full).
inline const cv::Rect kInventoryBand{770, 781, 236, 22};
// The dialog panel behind the buttons.
inline const cv::Rect kChoicePanel{640, 600, 640, 300};

// Fishing setup: the options element and the cast-ready prompt 85 px right of and 35 px above
// the options' top-left corner.
inline const cv::Rect kCastOptions{780, 290, 360, 176};
inline const cv::Rect kCastPrompt{865, 255, 210, 30};

// The catch title on the result screen: the fish's name, and its weight on a second line, centred
// in this area.
inline const cv::Rect kCatchTitleArea{270, 180, 1390, 250};
// The lower-left area where the game writes its messages that a fish got away or the line broke.
inline const cv::Rect kLossMessageArea{0, 500, 560, 460};
// Where the game writes such a message when nothing moves it: the line's top-left corner.
inline const cv::Point kLossMessageAt{24, 880};

// The aim dot.
inline const cv::Point kAimDot{960, 535};
inline constexpr int kAimDotRadius = 4;

}  // namespace scene
