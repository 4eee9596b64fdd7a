#pragma once
// Why a rod repair stopped: the reason codes of the worker event "equipment_error" and the sentence
// that the window's notice and the Telegram notices show for each, in Ukrainian and Russian.
// The rod automation and the side-task host name a reason only through these constants.
#include <array>
#include <string_view>

namespace tasks {

inline constexpr char kReasonNoStock[] = "no_stock";
inline constexpr char kReasonConfiguredItemUnavailable[] = "configured_item_unavailable";
inline constexpr char kReasonReplacementDisabled[] = "replacement_disabled";
inline constexpr char kReasonReplacementNotConfirmed[] = "replacement_not_confirmed";
inline constexpr char kReasonMenuNotOpen[] = "menu_not_open";
inline constexpr char kReasonMenuNotClosed[] = "menu_not_closed";
inline constexpr char kReasonMenuLost[] = "menu_lost";
inline constexpr char kReasonMissingSlotsUnreadable[] = "missing_slots_unreadable";
inline constexpr char kReasonVisionError[] = "vision_error";

struct EquipmentReason {
  std::string_view code;
  std::string_view uk;  // sentence in Ukrainian
  std::string_view ru;  // sentence in Russian
};

// Every reason with a sentence, in display order. A code outside this table has no sentence and is
// shown as the code itself.
extern const std::array<EquipmentReason, 9> REASONS;

// The sentence for `code` in `lang` ("uk" or "ru"); empty when the code or the language has none.
std::string_view reason_text(std::string_view lang, std::string_view code);

}  // namespace tasks
