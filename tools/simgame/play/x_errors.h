#pragma once
// X protocol errors counted instead of ending the process (Xlib's default handler exits), so that
// a refused request, such as attaching shared memory to a remote server, can be noticed and
// worked around.
namespace simgame {

// Installs the counting handler for the whole process (idempotent).
void count_x_errors();
// Errors reported since the handler was installed.
unsigned long x_error_count();

}  // namespace simgame
