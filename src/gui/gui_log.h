#pragma once
// The GUI process's log.
#include "core/log.h"

namespace gui {

// Makes `log` the GUI's log: bot tokens are redacted from every record before any sink sees it,
// records go to gui.log in the data folder, and records below INFO are dropped. The program calls
// it once, on the root logger, before anything else logs.
void open_gui_log(core::Logger& log);

}  // namespace gui
