#include "engine/input/keyboard_input.h"

namespace engine {

platform::KeyRecord scan_key_record(std::uint32_t scan, bool down) {
  std::uint32_t flags = platform::kKeyScanCode;
  if (!down) flags |= platform::kKeyUp;
  if (scan & 0xFF00u) flags |= platform::kKeyExtended;
  platform::KeyRecord record;
  record.virtual_key = 0;
  record.scan = static_cast<std::uint16_t>(scan & 0xFFu);
  record.flags = flags;
  return record;
}

bool send_scan(platform::InputInjector& user32, std::uint32_t scan, bool down) {
  return user32.send_key(scan_key_record(scan, down));
}

}  // namespace engine
