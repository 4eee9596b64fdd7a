#include "platform/input_injector.h"

namespace platform {

KeyRecord scan_key_record(std::uint32_t scan, bool down) {
  std::uint32_t flags = kKeyScanCode;
  if (!down) flags |= kKeyUp;
  if (scan & 0xFF00u) flags |= kKeyExtended;
  KeyRecord record;
  record.virtual_key = 0;
  record.scan = static_cast<std::uint16_t>(scan & 0xFFu);
  record.flags = flags;
  return record;
}

bool send_scan(InputInjector& injector, std::uint32_t scan, bool down) {
  return injector.send_key(scan_key_record(scan, down));
}

}  // namespace platform
