#pragma once
// The small pictures of the trophies page: a fish painted in its species' colours with an optional
// medal halo, and a trophy picture of a size class read from the program's assets (the painted roach
// when the file is missing). Both picture functions remember the pictures of their 64 most recently
// used argument lists. GUI thread only.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <QPainterPath>
#include <QPixmap>
#include <QString>

namespace gui::fish_art {

struct FishLook {
  std::string_view body;
  std::string_view belly;
  std::string_view fin;
  double depth;  // half the body's height, as a share of the picture's height
};

struct SpeciesLook {
  std::string_view id;
  FishLook look;
};

inline constexpr std::array<SpeciesLook, 4> SPECIES{{
    {"roach", {"#A9BAC4", "#DCE5EA", "#E2574C", 0.4}},
    {"rudd", {"#E0B44E", "#F3DB98", "#EF4A35", 0.44}},
    {"gudgeon", {"#B39F80", "#DCCFB8", "#8A7A60", 0.3}},
    {"herring", {"#5D8FBF", "#BFD4E6", "#3D6E9C", 0.3}},
}};

// The look of any species id SPECIES lacks.
inline constexpr FishLook DEFAULT{"#9AAAB3", "#D5DEE3", "#6E828C", 0.36};

// Halo colours of the first, second and third place; any other index means no medal.
inline constexpr std::array<std::string_view, 3> MEDALS{"#FFC83D", "#C9D6DF", "#D98A4E"};

// The look of `species`, DEFAULT for an id SPECIES lacks.
const FishLook& look_of(std::string_view species);

// The medal colour of `medal`, or nothing for an index outside MEDALS.
std::optional<std::string_view> medal_colour(int medal);

// The closed outline of a fish body facing right in a width x height box.
QPainterPath _silhouette(double width, double height, double depth);

// A painted fish of (int(width * dpr)) x (int(height * dpr)) pixels carrying the ratio `dpr`.
QPixmap fish_pixmap(const QString& species, int width = 120, int height = 72, int medal = -1, double dpr = 2.0);

// "large" when kg is at least 0.8 of the record, "medium" from half of it, else "small"; compared
// in whole grams (the store keeps weights to three decimals). No record, or one of 0 g: "large".
std::string size_class(double kg, std::optional<double> record);

// The picture of assets/trophy_<kind>.png under the program folder, fitted into 0.92 x the kind's
// scale of the box and centred; the painted roach (with the medal halo) when the file gives no image.
QPixmap trophy_pixmap(const QString& kind, int width = 120, int height = 72, int medal = -1, double dpr = 2.0);

// Forgets every remembered picture. Also run when the application goes, so no pixmap outlives it.
void clear_memos();

}  // namespace gui::fish_art
