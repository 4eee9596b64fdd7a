#pragma once
// UTF-8 text of the tables (texts, colours, names) as a QString.
#include <string_view>

#include <QString>

namespace gui {

inline QString qt_text(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

}  // namespace gui
