#pragma once
// The scene painter: a BGR picture of the game's fishing interface, element by element, at the
// reference geometry of scene_geometry.h, optionally resized as a game client of another size.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core/mat.hpp>

#include "scene/inventory.h"
#include "scene/rod_screens.h"
#include "scene/scene_geometry.h"
#include "scene/side_task_elements.h"
#include "scene/text_element.h"

namespace scene {

struct WordPlacement {
  std::string name;  // one of kHudWords
  cv::Point anchor;  // top-left corner of the word's plate
};

enum class AimDot { none, white, red };

// How the catch title is lettered; the defaults are the look the simulated game draws.
struct TitleLook {
  TextFont name_font = TextFont::sans_bold;
  TextFont weight_font = TextFont::sans_bold;
  double size = 1.0;  // both lines' heights (54 and 44 px) and their spacing multiplied
  cv::Scalar name_colour{225, 240, 245};
  cv::Scalar weight_colour{200, 225, 235};
  int outline = 2;  // 0: no rim
  cv::Scalar outline_colour{25, 20, 15};
};

struct Scene {
  // Elements (all off by default).
  std::vector<WordPlacement> words;
  bool choice_dialog = false;     // catch-result dialog with its keep and release buttons
  bool inventory_full = false;    // the orange band above the keep button (with the dialog)
  cv::Point choice_shift{0, 0};   // moves the buttons (and the band) from their places
  cv::Point release_shift{0, 0};  // moves the release button alone
  bool cast_ready = false;        // options element and cast-ready prompt
  cv::Point cast_ready_shift{0, 0};
  AimDot aim_dot = AimDot::none;
  ChipLook food_chip = ChipLook::hidden;
  ChipLook water_chip = ChipLook::hidden;
  std::optional<OfferPrompt> offer;
  std::optional<TrapStrip> trap;
  std::vector<std::string> catch_title;  // one or two lines (name, weight) of the result screen
  cv::Point catch_title_shift{0, 0};
  std::string loss_message;                    // a line of the game's message area, lower left
  cv::Point loss_message_at = kLossMessageAt;  // top-left corner of the line, inside kLossMessageArea
  std::optional<cv::Point> rod_warning;        // top-left corner of the not-assembled warning
  std::optional<RodMenu> rod_menu;             // the equipment menu
  std::optional<RodTooltip> rod_tooltip;       // an item's name under the cursor
  std::optional<Inventory> inventory;          // the inventory screen over everything else

  // Look.
  cv::Mat background;                          // BGR picture scaled to the frame; empty: painted water
  int distractors = 0;                         // random grey words and boxes under the elements
  double brightness = 1.0;                     // every channel multiplied
  double noise_sigma = 0.0;                    // Gaussian noise per channel, 8-bit units
  std::uint64_t seed = 1;                      // noise and distractors
  cv::Size window{kFrameWidth, kFrameHeight};  // client size the frame is resized to
};

// The scene in reference geometry, then resized to `scene.window` (area interpolation when
// shrinking, bilinear when enlarging). Deterministic for equal scenes.
cv::Mat paint(const Scene& scene);

// The scene with only the given word at its default anchor.
Scene word_scene(const std::string& word);

// Draw single elements onto a reference frame (used by paint and by the asset generator).
void draw_water(cv::Mat& frame);
void draw_word(cv::Mat& frame, const WordPlacement& word);
void draw_choice_dialog(cv::Mat& frame, cv::Point shift, cv::Point release_shift, bool inventory_full);
void draw_cast_ready(cv::Mat& frame, cv::Point shift);
void draw_aim_dot(cv::Mat& frame, AimDot dot);
void draw_catch_title(cv::Mat& frame, const std::vector<std::string>& lines, cv::Point shift);
void draw_catch_title(cv::Mat& frame, const std::vector<std::string>& lines, cv::Point shift, const TitleLook& look);
void draw_loss_message(cv::Mat& frame, const std::string& text, cv::Point top_left);
cv::Size loss_message_box(const std::string& text);  // the line's size as drawn
void draw_distractors(cv::Mat& frame, int count, std::uint64_t seed);

}  // namespace scene
