#pragma once
// The window's look: the label size rule, a label's own style sheet and the window style sheet built
// from a colour theme's palette.
#include <QString>

#include "gui/gui_themes.h"

namespace gui {

// A requested label size of 14 or less grows to the nearest whole number of 1.2 times it; a larger
// one stays (so 14 gives 17 while 15 stays 15). The result is both point and pixel size.
int label_size(int requested);

// A label's own sheet: colour, transparent background, no border, the "Inter" family, `size` pixels
// (already through label_size) and weight 600 when bold, else 400.
QString label_style(const QString& color, int size, bool bold);

// The style sheet of the whole window for `pal`: plain widgets, the window frame, cards, the hint
// panel, the header, scroll areas, push buttons by state and by their `kind` property, line edits
// and progress bars. Later rules win over earlier ones of equal weight, so the button kinds keep
// their looks under hover, press and disable.
QString stylesheet(const themes::Palette& pal);

}  // namespace gui
