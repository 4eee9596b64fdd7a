#include "platform/x11/shared_segment.h"

#include <sys/ipc.h>
#include <sys/shm.h>

namespace platform::x11 {

std::unique_ptr<SharedSegment> SharedSegment::attach(Connection& connection, std::size_t bytes, Writer writer) {
  std::unique_ptr<SharedSegment> segment(new SharedSegment(connection));
  XShmSegmentInfo& info = segment->info_;
  info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (info.shmid < 0) return nullptr;
  void* address = shmat(info.shmid, nullptr, 0);
  if (address == reinterpret_cast<void*>(-1)) {
    shmctl(info.shmid, IPC_RMID, nullptr);
    return nullptr;
  }
  info.shmaddr = static_cast<char*>(address);
  info.readOnly = writer == Writer::client ? True : False;
  ErrorTrap trap(connection);
  const bool attached = XShmAttach(connection.display(), &info) && trap.ok();
  // Marked for removal now: the segment disappears once both sides have detached.
  shmctl(info.shmid, IPC_RMID, nullptr);
  if (!attached) return nullptr;  // the destructor detaches this side
  segment->attached_ = true;
  segment->bytes_ = bytes;
  return segment;
}

SharedSegment::~SharedSegment() {
  if (attached_ && !connection_.broken()) {
    XShmDetach(connection_.display(), &info_);
    XSync(connection_.display(), False);
  }
  if (info_.shmaddr) shmdt(info_.shmaddr);
}

void SharedSegment::bind(XImage& image) {
  image.data = info_.shmaddr;
  image.obdata = reinterpret_cast<char*>(&info_);
}

}  // namespace platform::x11
