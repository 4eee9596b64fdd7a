#pragma once
// UTF-8 text of the tables (palettes, names) as Qt text.
#include <string_view>

#include <QString>

namespace gui {

inline QString utf8_text(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

}  // namespace gui
