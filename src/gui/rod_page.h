#pragma once
// The rod page: the master switch of automatic part replacement, the any-item fallback and, per rod
// part, whether it may be replaced and which item is wanted. The page keeps no state: every change
// goes at once into the window's preference "rod_profile" and is saved. GUI thread only.
#include <string_view>

#include "core/json_fwd.h"
#include "tasks/rod_catalogue.h"

class QVBoxLayout;

namespace gui {

class OrlimWindow;

namespace rod_page {

// Builds the page into the window's page column.
void render_rod(OrlimWindow& window, QVBoxLayout& layout);

// Stores one field of the rod profile, completed from what is stored, and saves; rebuilds the
// window when `render` is true. Does nothing while a worker runs, and refuses a text value outside
// 1 to 80 code points (stored as given otherwise, untrimmed).
void set_value(OrlimWindow& window, std::string_view key, const core::Json& value, bool render = true);

// Stores whether `part` may be replaced and saves, without a rebuild. Does nothing while a worker
// runs.
void set_part(OrlimWindow& window, tasks::Part part, bool enabled);

// The help dialog, run modally in the window's modal slot; returns once it has closed.
void show_rod_help(OrlimWindow& window);

}  // namespace rod_page
}  // namespace gui
