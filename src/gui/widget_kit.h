#pragma once
// The small factories every page builds its widgets with: labels by the size rule, buttons of a
// kind with an optional icon, icon labels and cards. Each widget is new and has no parent; the
// caller's layout takes it. The window passes its current accent colour.
#include <functional>

#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace gui::kit {

// A label in "Inter" at label_size(size), weight 600 when bold (else 400), with its own sheet.
QLabel* label(const QString& text, int size = 12, const QString& color = QStringLiteral("#F4F7F9"), bool bold = false,
              bool wrap = false);

struct ButtonArgs {
  QString text;
  std::function<void()> on_click;  // none: the click does nothing
  QString icon;                    // icon name; none: no icon
  bool primary = false;
  int width = 0;  // 0: no fixed width
};

// A push button at least 34 high with the pointing-hand cursor and the property `kind` "primary" or
// "normal"; its icon is drawn at 20 x 20 in "#052014" on a primary button, else in `accent`.
QPushButton* button(const ButtonArgs& args, const QString& accent);

// A label of fixed size `size` x `size` showing icon `name` in `color` (the accent when empty).
QLabel* glyph_label(const QString& name, const QString& accent, const QString& color = {}, int size = 22);

// A frame named "card": its look comes from the window's style sheet alone.
QFrame* card();

// The fishing page's header look: its banner picture and the run-state badge beside the title.
struct Banner {
  QString picture;     // picture file covering the header, shaded
  QString state_text;  // the badge text: the run state in the current language
  QString accent;
  QString selected;  // the palette's "selected" colour, the badge's background
};

// Adds a page header of fixed height 76 to `layout`: a title row (the title at 26, bold, then the
// badge when there is a banner) above the subtitle at 10 in "#B0C2CB". Without a banner the header
// is a plain transparent widget. Returns the badge, or nullptr without a banner.
QLabel* heading(QVBoxLayout& layout, const QString& title, const QString& subtitle, const Banner* banner = nullptr);

}  // namespace gui::kit
