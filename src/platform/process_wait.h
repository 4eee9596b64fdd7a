#pragma once
// Waiting for a process that is not our child to end.

namespace platform {

// Waits at most `timeout_seconds` for process `pid` to end. True when it ended (a zombie counts as
// ended) or there is no such process; false when it still runs at the deadline. Throws
// PlatformError("process_wait") with the errno for any other failure (for example EPERM).
// Linux: pidfd_open and poll; the process is never signalled, not even with signal 0.
bool wait_for_process_end(int pid, double timeout_seconds);

}  // namespace platform
