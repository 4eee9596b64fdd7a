#pragma once
// The window's line icons and the product mark, drawn from SVG markup that the program carries.
// GUI thread only: both functions paint pixmaps, and the icon cache has no lock.
#include <array>
#include <cstddef>
#include <string_view>

#include <QByteArray>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace gui::icons {

struct IconPath {
  std::string_view name;
  std::string_view svg;  // elements on the 24 x 24 grid, without style of their own
};

// Every icon, by name, in table order.
extern const std::array<IconPath, 37> PATHS;

// The mark document (40 x 40 view box).
extern const char MARK[];

inline constexpr std::size_t kIconCacheSize = 256;

// The SVG document of icon `name` in `color`: the fragment of `name` (of "fish" when PATHS lacks the
// name) with "currentColor" replaced by `color`, inside a group that strokes it in `color`.
QByteArray icon_document(QStringView name, QStringView color);

// Icon `name` drawn in `color` at `size` x `size` logical pixels: one pixmap of twice that size at
// device pixel ratio 2 on every screen. Results are kept for the last 256 distinct
// (name, colour text, size) triples; a repeated triple gives the same icon.
QIcon icon(const QString& name, const QString& color = QStringLiteral("#00F578"), int size = 24);

// The names asked of `icon_document` (and so of `icon`) that PATHS lacks, each once, in the order
// first asked: such a name draws the fish, so a listed name is a misspelt or missing icon.
QStringList unknown_names();

// The product mark at `size` x `size` logical pixels (twice that in device pixels, ratio 2); drawn
// anew at every call.
QPixmap brand(int size = 38);

}  // namespace gui::icons
