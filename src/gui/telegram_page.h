#pragma once
// The Telegram page: the bot's token and the owner's id, the bot switch and its status line, a
// link to the bot's chat, the nine alert switches with a test message, and four help steps. The
// page keeps nothing of its own: what it saves goes through the window's bot client, its state
// between builds lives in the window's tg_* fields. GUI thread only.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <QString>

#include "gui/text_row.h"

class QAbstractButton;
class QVBoxLayout;

namespace gui {

class OrlimWindow;

namespace telegram_page {

// Bot status codes and settings error codes to the status line's words.
extern const std::array<TextRow, 11> STATUS;

// The STATUS text of `code` in `lang`, the "service_error" text for a code the table lacks.
QString status_text(std::string_view lang, std::string_view code);
// The notice after a save that could not be stored.
QString save_failure_text(std::string_view lang);

// Makes a toggle switch from its first state and the accent colour.
using SwitchFactory = QAbstractButton* (*)(bool checked, const QString& accent);

// Builds the page into the page area's empty `layout`, ending with a status refresh.
void render_telegram(OrlimWindow& w, QVBoxLayout& layout, SwitchFactory make_switch);
// Rewrites the status line and whether the open-bot button is enabled, while the page is shown.
void refresh_status(OrlimWindow& w);
// Shows another tab (rebuilding the window); nothing is saved.
void set_tab(OrlimWindow& w, const std::string& value);
// Stores the settings: the typed token and id unless `enabled` is false, the window's language,
// and `enabled` when given. True when stored; the notice tells either way.
bool save_form(OrlimWindow& w, std::optional<bool> enabled = std::nullopt);
// Shows the notice on the connect tab and refreshes the status; gives `result` back.
bool update_notice(OrlimWindow& w, bool result);
// Stores one alert switch; a failure re-renders the window so the switch shows what is stored.
void set_alert(OrlimWindow& w, const std::string& kind, bool value);
// Opens the chat with the user's own bot in the browser, when the bot's name is known.
void open_bot(OrlimWindow& w);

// True for a bot user name the chat link may carry: 5 to 32 of [A-Za-z0-9_].
bool valid_bot_name(std::string_view name);

}  // namespace telegram_page
}  // namespace gui
