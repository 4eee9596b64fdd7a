#pragma once
// The operating system's handle of an open file, socket, lock or process, and its one owner.
// Linux: a file descriptor, owned by posix::UniqueFd (closed when its owner ends).
#include "platform/posix/unique_fd.h"

namespace platform {

using NativeHandle = int;
using UniqueHandle = posix::UniqueFd;

}  // namespace platform
