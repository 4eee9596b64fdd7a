#pragma once
// How the simulated game logs the input it receives, the same in every mode: "key_press",
// "key_release", "button_press", "button_release", "wheel", "motion", "focus_in" and "focus_out"
// lines with the server time, the window and root positions and the event's own fields.
#include <X11/Xlib.h>

namespace simgame {

class EventLog;

// Writes the line of an input event; any other event is left out.
void log_input_event(EventLog& log, const XEvent& event);

}  // namespace simgame
