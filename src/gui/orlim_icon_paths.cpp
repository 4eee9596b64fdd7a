// The artwork of the icon set and the product mark.
//
// Icons are drawn on a 24 x 24 grid. Fragments carry no style: the enclosing group strokes every
// element 1.6 units wide with round caps and joins and no fill. A dot is a 0.01-long segment whose
// round caps make the dot. Only the fish's eye fills itself, in "currentColor".
#include "gui/orlim_icons.h"

// The fish facing right: almond body with its tail joint at (6.5, 12), triangular tail at the left.
// Shared by "fish", "fish_loss" and (moved up) "release".
#define QF_FISH_BODY                                                                               \
  "<path d=\"M6.5 12C8.6 8.4 11.4 6.5 14.2 6.5 17 6.5 19.4 8.4 21 12 19.4 15.6 17 17.5 14.2 17.5 " \
  "11.4 17.5 8.6 15.6 6.5 12z\"/><path d=\"M6.5 12 2.5 8.2v7.6z\"/>"

namespace gui::icons {

constexpr std::array<IconPath, 37> PATHS{{
    {"eye",
     "<path d=\"M2 12C4.5 7.3 8 5 12 5s7.5 2.3 10 7c-2.5 4.7-6 7-10 7s-7.5-2.3-10-7z\"/>"
     "<circle cx=\"12\" cy=\"12\" r=\"3\"/>"},
    {"warning", "<path d=\"M12 3.8 21.2 19.6H2.8z\"/><path d=\"M12 9.5v4.6\"/><path d=\"M12 16.9v.01\"/>"},
    {"fish_loss", QF_FISH_BODY "<path d=\"M3 3 21 21\"/>"},
    {"reel",
     "<circle cx=\"12\" cy=\"13\" r=\"6\"/><circle cx=\"12\" cy=\"13\" r=\"2.5\"/>"
     "<path d=\"M8.5 3.5h7M12 3.5V7\"/><path d=\"M6 13H3.2M3.2 11v4\"/>"
     "<path d=\"M18 13h2.8v3.6\"/><path d=\"M8 21.5h8\"/>"},
    {"line",
     "<ellipse cx=\"10\" cy=\"6\" rx=\"5\" ry=\"2\"/>"
     "<path d=\"M5 6v12c0 1.1 2.2 2 5 2s5-.9 5-2V6\"/>"
     "<path d=\"M5 10c0 1.1 2.2 2 5 2s5-.9 5-2M5 14c0 1.1 2.2 2 5 2s5-.9 5-2\"/>"
     "<path d=\"M15 16c2.6 0 4.6-1.1 5.2-3 .5-1.5-.3-2.9-1.6-2.8-1.1.1-1.5 1.4-.7 2.2\"/>"},
    {"sinker",
     "<circle cx=\"12\" cy=\"4.2\" r=\"1.6\"/>"
     "<path d=\"M12 6.6C14.6 9.6 17.5 12.6 17.5 15.5a5.5 5.5 0 0 1-11 0C6.5 12.6 9.4 9.6 12 6.6z\"/>"
     "<path d=\"M9.4 14.2c-.4 1.5.1 3 1.3 3.9\"/>"},
    {"hook",
     "<circle cx=\"15\" cy=\"3.9\" r=\"1.6\"/>"
     "<path d=\"M15 5.5V15a4.5 4.5 0 0 1-9 0v-3.5l2.6 2.6\"/>"},
    {"bait",
     "<path d=\"M2.5 14c1.2-4.4 3.8-4.4 5 0s3.8 4.4 5 0c.7-2.5 2-3.2 3.6-2.8\"/>"
     "<path d=\"M5 9.7v2M10 16.3v2M14 10.5v2\"/><circle cx=\"18.6\" cy=\"11.6\" r=\"2.4\"/>"},
    {"chevron", "<path d=\"M9 5l7 7-7 7\"/>"},
    {"edit", "<path d=\"M4 20l1-4L16.5 4.5a2.1 2.1 0 0 1 3 3L8 19z\"/><path d=\"M14.5 6.5l3 3\"/>"},
    {"info", "<circle cx=\"12\" cy=\"12\" r=\"9\"/><path d=\"M12 11v5.5\"/><path d=\"M12 7.8v.01\"/>"},
    {"rod",
     "<path d=\"M3 21 19 4\"/><path d=\"M19 4v11.5\"/><path d=\"M19 15.5v1a1.5 1.5 0 0 1-3 0\"/>"
     "<path d=\"M5.1 16.6l2.2 2\"/>"},
    {"fish", QF_FISH_BODY "<circle cx=\"16.6\" cy=\"10.6\" r=\"0.65\" fill=\"currentColor\" stroke=\"none\"/>"},
    {"sliders",
     "<path d=\"M6 3v3M6 10v11\"/><rect x=\"4\" y=\"6\" width=\"4\" height=\"4\" rx=\"1\"/>"
     "<path d=\"M12 3v10M12 17v4\"/><rect x=\"10\" y=\"13\" width=\"4\" height=\"4\" rx=\"1\"/>"
     "<path d=\"M18 3v5M18 12v9\"/><rect x=\"16\" y=\"8\" width=\"4\" height=\"4\" rx=\"1\"/>"},
    {"chart",
     "<path d=\"M3 20.5h18\"/><rect x=\"5\" y=\"13\" width=\"3\" height=\"7.5\" rx=\".5\"/>"
     "<rect x=\"10.5\" y=\"9\" width=\"3\" height=\"11.5\" rx=\".5\"/>"
     "<rect x=\"16\" y=\"4.5\" width=\"3\" height=\"16\" rx=\".5\"/>"},
    {"book",
     "<path d=\"M12 6.5C10 5 7 4.5 3 5v13.5c4-.5 7 0 9 1.5 2-1.5 5-2 9-1.5V5c-4-.5-7 0-9 1.5z\"/>"
     "<path d=\"M12 6.5V20\"/><path d=\"M5.5 9.5c1.7-.2 3.3 0 4.5.5M14 10c1.2-.5 2.8-.7 4.5-.5\"/>"},
    {"key",
     "<circle cx=\"16\" cy=\"8\" r=\"4.5\"/><circle cx=\"16.6\" cy=\"7.4\" r=\"1.1\"/>"
     "<path d=\"M12.8 11.2 3.5 20.5\"/><path d=\"M5.5 18.5l1.8 1.8M8 16l1.5 1.5\"/>"},
    {"arrow", "<path d=\"M4 12h16M14 6l6 6-6 6\"/>"},
    {"cart",
     "<path d=\"M2.5 3.5h2.7l2.4 11.5h10.6l2.3-8H5.9\"/>"
     "<circle cx=\"9\" cy=\"19.5\" r=\"1.5\"/><circle cx=\"17\" cy=\"19.5\" r=\"1.5\"/>"},
    {"telegram", "<path d=\"M21.5 3 2.5 10.5 9 13.5 16.5 20.5z\"/><path d=\"M21.5 3 9 13.5v6l3.5-3.5\"/>"},
    {"pin", "<path d=\"M9 3h6M10 3v6.5L6.5 14h11L14 9.5V3\"/><path d=\"M12 14v7.5\"/>"},
    {"check", "<circle cx=\"12\" cy=\"12\" r=\"9\"/><path d=\"M8 12.3l2.7 2.7 5.5-5.5\"/>"},
    {"clock", "<circle cx=\"12\" cy=\"12\" r=\"9\"/><path d=\"M12 6.5V12l3.8 2.2\"/>"},
    {"coins",
     "<path d=\"M12 3v18\"/>"
     "<path d=\"M16.5 7.5C16 6 14.3 5.5 12 5.5c-2.6 0-4.5 1.2-4.5 3.2 0 4.5 9 2.3 9 6.8 0 2-1.9 "
     "3.2-4.5 3.2-2.3 0-4-.6-4.5-2.2\"/>"},
    {"shield",
     "<path d=\"M12 3l7.5 3v5.5c0 4.6-3.2 8.3-7.5 9.5-4.3-1.2-7.5-4.9-7.5-9.5V6z\"/>"
     "<path d=\"M8.8 12.2l2.3 2.3 4.2-4.5\"/>"},
    {"support",
     "<path d=\"M5 14v-2a7 7 0 0 1 14 0v2\"/>"
     "<rect x=\"3\" y=\"13\" width=\"4\" height=\"6\" rx=\"1.5\"/>"
     "<rect x=\"17\" y=\"13\" width=\"4\" height=\"6\" rx=\"1.5\"/>"
     "<path d=\"M19 19c0 1.9-1.5 3-3.5 3H13\"/>"},
    {"device", "<rect x=\"3\" y=\"4\" width=\"18\" height=\"12\" rx=\"1.5\"/><path d=\"M12 16v4M8 20.5h8\"/>"},
    {"close", "<path d=\"M6 6l12 12M18 6 6 18\"/>"},
    {"minus", "<path d=\"M5 12h14\"/>"},
    {"plus", "<path d=\"M12 5v14M5 12h14\"/>"},
    {"refresh", "<path d=\"M20 12a8 8 0 1 1-2.34-5.66L18.6 7.2\"/><path d=\"M18.6 2.6v4.6H14\"/>"},
    {"spool",
     "<circle cx=\"11\" cy=\"10\" r=\"6.5\"/><circle cx=\"11\" cy=\"10\" r=\"2\"/>"
     "<path d=\"M17.5 10c1.8 4.5 1 9-5 10.5-3 .8-6 .3-8.5-1\"/>"},
    {"target",
     "<circle cx=\"12\" cy=\"12\" r=\"9\"/><circle cx=\"12\" cy=\"12\" r=\"5\"/>"
     "<circle cx=\"12\" cy=\"12\" r=\"1.5\"/>"},
    {"signal", "<path d=\"M5 20v-3M10 20v-6.5M15 20V10M20 20V4\"/>"},
    {"download", "<path d=\"M12 3.5v11M7.5 10l4.5 4.5 4.5-4.5\"/><path d=\"M4 15v4.5h16V15\"/>"},
    {"release",
     "<path d=\"M6.5 8.5C8.6 4.9 11.4 3 14.2 3 17 3 19.4 4.9 21 8.5 19.4 12.1 17 14 14.2 14 11.4 14 "
     "8.6 12.1 6.5 8.5z\"/><path d=\"M6.5 8.5 2.5 4.7v7.6z\"/>"
     "<path d=\"M3 18c1.5-1 3-1 4.5 0s3 1 4.5 0 3-1 4.5 0 3 1 4.5 0\"/>"
     "<path d=\"M6 21.5c1.5-1 3-1 4.5 0s3 1 4.5 0 3-1 4.5 0\"/>"},
    {"badge",
     "<path d=\"M12 2.4 14.04 4.37 16.8 3.69 17.59 6.41 20.31 7.2 19.63 9.96 21.6 12 19.63 14.04 "
     "20.31 16.8 17.59 17.59 16.8 20.31 14.04 19.63 12 21.6 9.96 19.63 7.2 20.31 6.41 17.59 3.69 "
     "16.8 4.37 14.04 2.4 12 4.37 9.96 3.69 7.2 6.41 6.41 7.2 3.69 9.96 4.37z\"/>"
     "<path d=\"M8.5 12.2l2.4 2.4 4.6-4.8\"/>"},
}};

#undef QF_FISH_BODY

// The product mark on a 40 x 40 box: a faceted fish facing right, its body and tail four polygons
// under one diagonal gradient, with two lighter facets over the body.
const char MARK[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 40 40\">"
    "<defs><linearGradient id=\"a\" x2=\"1\" y2=\"1\">"
    "<stop stop-color=\"#78ffc2\"/><stop offset=\"1\" stop-color=\"#00c965\"/>"
    "</linearGradient></defs>"
    "<path fill=\"url(#a)\" d=\"M11 19.2 21.5 8.5 28.5 10.8 37 19.2z"
    "M11 20.8H37L28.5 29.2 21.5 31.5z"
    "M3 9.5 10 18.3 4.6 18.3z"
    "M3 30.5 10 21.7 4.6 21.7z\"/>"
    "<path fill=\"#b3ffcf\" opacity=\".5\" d=\"M14 18 20.8 11.1 21.4 18z"
    "M24.5 22H33.5L27.4 27.9z\"/>"
    "</svg>";

}  // namespace gui::icons
