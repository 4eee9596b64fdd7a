#pragma once
// The bot's two fixed tables: the notice kinds and the bot's own words in both languages.
#include <array>
#include <string_view>

namespace telegram {

// Notice kinds, in the order of the settings' alert switches.
inline constexpr std::array<std::string_view, 9> ALERTS = {"fishing_error", "fish_loss",      "unknown_error",
                                                           "missing_gear",  "stuck",          "scene_change",
                                                           "needs_missing", "offer_declined", "bag_full"};

// The owner's command words, in the order of the label search and of the keyboard.
inline constexpr std::array<std::string_view, 5> COMMAND_WORDS = {"stats", "top", "start", "stop", "status"};

// Languages of the bot's words.
inline constexpr std::array<std::string_view, 2> BOT_LANGUAGES = {"ru", "uk"};

// The bot's words in one language: five button labels and three messages.
struct BotWords {
  std::string_view stats;
  std::string_view top;
  std::string_view start;
  std::string_view stop;
  std::string_view status;
  std::string_view hello;  // greeting after connecting
  std::string_view again;  // after the connection was restored
  std::string_view menu;   // answer to /start and /help

  // The button label of a command word; empty for any other word.
  std::string_view label(std::string_view command_word) const;
};

// The words of "ru", or of "uk" for every other language.
const BotWords& bot_words(std::string_view language);

}  // namespace telegram
