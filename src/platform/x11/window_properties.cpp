#include "platform/x11/window_properties.h"

#include <X11/Xatom.h>

#include "platform/x11/x_resource.h"

namespace platform::x11 {

std::optional<std::vector<unsigned long>> read_cardinals(const Connection& connection, Window window, Atom property,
                                                         Atom type) {
  ErrorTrap trap(connection);
  Atom actual_type = None;
  int actual_format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(connection.display(), window, property, 0, 1024, False, type, &actual_type,
                                        &actual_format, &count, &remaining, &data);
  const XMemory<unsigned char> owned(data);
  std::optional<std::vector<unsigned long>> items;
  if (trap.replied() && status == Success && actual_type == type && actual_format == 32 && data) {
    // Xlib hands 32-bit items over as longs.
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    items.emplace(values, values + count);
  }
  return items;
}

std::optional<unsigned long> read_cardinal(const Connection& connection, Window window, Atom property, Atom type) {
  auto items = read_cardinals(connection, window, property, type);
  if (!items || items->empty()) return std::nullopt;
  return items->front();
}

namespace {

bool query_tree(const Connection& connection, Window window, Window& parent, std::vector<Window>& children) {
  ErrorTrap trap(connection);
  Window root = 0;
  Window* list = nullptr;
  unsigned int count = 0;
  const Status status = XQueryTree(connection.display(), window, &root, &parent, &list, &count);
  const XMemory<Window> owned(list);
  const bool ok = trap.replied() && status != 0;
  if (ok && list) children.assign(list, list + count);
  return ok;
}

}  // namespace

Window parent_of(const Connection& connection, Window window) {
  Window parent = 0;
  std::vector<Window> children;
  return query_tree(connection, window, parent, children) ? parent : 0;
}

std::vector<Window> children_of(const Connection& connection, Window window) {
  Window parent = 0;
  std::vector<Window> children;
  query_tree(connection, window, parent, children);
  return children;
}

}  // namespace platform::x11
