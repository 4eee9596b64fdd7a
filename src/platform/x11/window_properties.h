#pragma once
// Reading window properties and walking the window tree, with errors trapped.
#include <X11/Xlib.h>

#include <optional>
#include <vector>

#include "platform/x11/connection.h"

namespace platform::x11 {

// The 32-bit items of a property of `type` (XA_WINDOW, XA_CARDINAL, XA_ATOM, ...); nullopt when
// the window or the property is missing or of another type.
std::optional<std::vector<unsigned long>> read_cardinals(const Connection& connection, Window window, Atom property,
                                                         Atom type);

// The first item of such a property.
std::optional<unsigned long> read_cardinal(const Connection& connection, Window window, Atom property, Atom type);

// Parent of a window (0 for the root or on error).
Window parent_of(const Connection& connection, Window window);

// Children of a window, bottom to top; empty on error.
std::vector<Window> children_of(const Connection& connection, Window window);

}  // namespace platform::x11
