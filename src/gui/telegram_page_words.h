#pragma once
// The Telegram page's texts, merged into the window's text table after the rod page's. Empty until
// the page lands: its keys show as themselves.
#include <array>

#include "gui/text_row.h"

namespace gui::telegram_page {

inline constexpr std::array<TextRow, 0> WORDS{};

}  // namespace gui::telegram_page
