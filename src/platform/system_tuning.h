#pragma once
// Process-wide tuning for time-critical work. Every call is best effort: a refusal is ignored.

namespace platform {

// Makes screen coordinates physical pixels. Linux: nothing to do, X11 coordinates already are.
void make_dpi_aware();

// Raises the calling thread's scheduling priority. Linux: lowers the calling thread's nice value
// by 5 (setpriority on its thread id); without the right to do so (the usual case for an ordinary
// user) nothing changes. Returns whether the request could be made at all: always true on Linux.
bool raise_priorities();

// Asks for a 1 ms timer resolution for the whole process; true when it is granted, and only then
// must end_timer_resolution() follow. Linux: sleeps and timers already use high-resolution
// timers, so this grants at once and changes nothing.
bool begin_timer_resolution();
void end_timer_resolution();

}  // namespace platform
