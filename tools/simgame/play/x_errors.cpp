#include "play/x_errors.h"

#include <X11/Xlib.h>

#include <atomic>

namespace simgame {
namespace {

std::atomic<unsigned long> errors{0};

int count_error(Display*, XErrorEvent*) {
  errors.fetch_add(1);
  return 0;
}

}  // namespace

void count_x_errors() { XSetErrorHandler(count_error); }

unsigned long x_error_count() { return errors.load(); }

}  // namespace simgame
