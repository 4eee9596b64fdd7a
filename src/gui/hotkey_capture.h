#pragma once
// The hotkey capture dialog's words that are not in the window's text table.
#include <string_view>

#include <QString>

namespace gui {

// The sentence shown when a key or combination cannot be bound: Ukrainian for "uk", Russian for
// any other language.
QString capture_refusal(std::string_view lang);

}  // namespace gui
