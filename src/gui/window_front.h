#pragma once
// Bringing the main window to the user: back to the front at a second start of the program, and
// the keyboard focus at a click also where no window manager hands it out.
#include <memory>
#include <string_view>

class QObject;
class QWidget;

namespace core {
class Logger;
}
namespace platform {
class Desktop;
}

namespace gui {

// Shows `window`, restores it from minimised, raises it and asks for the keyboard focus: Qt's
// activation request, and the input focus through `desktop` (none: Qt's request alone).
void bring_to_front(QWidget& window, platform::Desktop* desktop);

// While the result lives, every call of a second start on the instance socket `name` (see
// platform/instance_call.h) brings `window` to the front. None when the socket cannot be made; that
// is logged as a warning, and a second start then ends without reaching this one.
std::unique_ptr<QObject> answer_second_starts(QWidget& window, platform::Desktop* desktop, std::string_view name,
                                             core::Logger& log);

// A press of a mouse button inside `window` (or one of its dialogs) that is not the active window
// asks for its activation and takes the input focus through `desktop`: without a window manager
// nothing else would, and the keys would go on to the window that had them. Lives as long as
// `window`.
void activate_on_click(QWidget& window, platform::Desktop* desktop);

}  // namespace gui
