#include "input_log.h"

#include <X11/Xutil.h>

#include "core/json.h"
#include "event_log.h"

namespace simgame {
namespace {

core::Json pointer_fields(int x, int y, int root_x, int root_y, Time server_time) {
  core::Json j = core::Json::object();
  j["server_time"] = static_cast<long long>(server_time);
  j["x"] = x;
  j["y"] = y;
  j["root_x"] = root_x;
  j["root_y"] = root_y;
  return j;
}

}  // namespace

void log_input_event(EventLog& log, const XEvent& e) {
  switch (e.type) {
    case KeyPress:
    case KeyRelease: {
      core::Json j = pointer_fields(e.xkey.x, e.xkey.y, e.xkey.x_root, e.xkey.y_root, e.xkey.time);
      j["keycode"] = e.xkey.keycode;
      XKeyEvent key = e.xkey;
      const KeySym sym = XLookupKeysym(&key, 0);
      const char* name = XKeysymToString(sym);
      j["keysym"] = name ? name : "";
      j["state"] = e.xkey.state;
      log.write(e.type == KeyPress ? "key_press" : "key_release", j);
      break;
    }
    case ButtonPress:
    case ButtonRelease: {
      core::Json j = pointer_fields(e.xbutton.x, e.xbutton.y, e.xbutton.x_root, e.xbutton.y_root, e.xbutton.time);
      j["button"] = e.xbutton.button;
      if (e.xbutton.button == 4 || e.xbutton.button == 5) {
        // A wheel step arrives as a press and release of button 4 (away) or 5 (toward the user).
        if (e.type == ButtonPress) {
          j["direction"] = e.xbutton.button == 5 ? "toward_user" : "away";
          log.write("wheel", j);
        }
        break;
      }
      log.write(e.type == ButtonPress ? "button_press" : "button_release", j);
      break;
    }
    case MotionNotify:
      log.write("motion", pointer_fields(e.xmotion.x, e.xmotion.y, e.xmotion.x_root, e.xmotion.y_root, e.xmotion.time));
      break;
    case FocusIn:
    case FocusOut:
      log.write(e.type == FocusIn ? "focus_in" : "focus_out", core::Json::object());
      break;
    default:
      break;
  }
}

}  // namespace simgame
