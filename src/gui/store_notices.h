#pragma once
// The window's notices about stores that were found damaged and kept aside: one line per kept file,
// in the interface language, naming the copy that holds the old bytes.
#include <initializer_list>
#include <string_view>

#include <QString>

class QVBoxLayout;

namespace gui {

class OrlimWindow;

// The notices of the kept copies of the stores named (file names such as "statistics.json"), one
// per line, oldest first; empty when none of them was kept.
QString store_notices(const OrlimWindow& w, std::initializer_list<std::string_view> stores);

// Adds those notices to `layout` as one wrapped warning label (object name "storeNotice"); nothing
// when there are none.
void add_store_notices(OrlimWindow& w, QVBoxLayout& layout, std::initializer_list<std::string_view> stores);

}  // namespace gui
