#include "gui/gui_log.h"

#include <memory>

#include "app/profile_store.h"
#include "platform/log_file_sink.h"
#include "telegram/token_redaction.h"

namespace gui {

void open_gui_log(core::Logger& log) {
  log.add_filter(telegram::redact_bot_tokens);
  log.add_sink(std::make_shared<platform::FileSink>(app::folder() / "gui.log", platform::FileSink::Options{}));
  log.set_level(core::LogLevel::info);
}

}  // namespace gui
