#pragma once
// Handing a verified update to the installer, and the new program's ready signal.
#include <string>

#include "core/json.h"

namespace core {
class Clock;
}

namespace update {

// Verifies the pending download {"envelope", "file"} once more, checks that the program file can
// be replaced, copies the shipped installer into the updates folder, starts it in a session of its
// own, and returns once it reports "waiting_for_exit" for this install (within 6 s); the program
// should then end. `config` null or empty: the public configuration. Throws EnvelopeError,
// UpdateError ("invalid_update", "invalid_update_target", "install_permission", "helper_blocked",
// "installer_<code>", "helper_start_timeout") or the failure of the installer copy.
void launch_installer(const core::Json& pending, core::Clock& clock, const core::Json& config = nullptr);
void launch_installer(const core::Json& pending);

// Sets the ready event named `event_name` (the value the installer put into QUORVA_UPDATE_READY);
// an empty name or an event that cannot be opened does nothing. Never fails.
void signal_update_ready(const std::string& event_name);

}  // namespace update
