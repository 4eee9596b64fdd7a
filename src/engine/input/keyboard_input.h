#pragma once
// Key events by scan code: the only way the program presses keys.
#include "platform/input_injector.h"

namespace engine {

using platform::scan_key_record;
using platform::send_scan;

}  // namespace engine
