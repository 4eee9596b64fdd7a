#pragma once
// Key events by scan code: the only way the program presses keys.
#include <cstdint>

#include "platform/input_injector.h"

namespace engine {

// The keyboard record of one scan-code event: the low byte of `scan` as the scan code, the
// scan-code flag, the key-up flag when !down, and the extended flag when `scan` has a high byte
// (0xE01D -> scan 0x1D, extended). Never a virtual-key code.
platform::KeyRecord scan_key_record(std::uint32_t scan, bool down);

// Sends that record; true when exactly one event was inserted. Refusals are not logged here.
bool send_scan(platform::InputInjector& user32, std::uint32_t scan, bool down);

}  // namespace engine
