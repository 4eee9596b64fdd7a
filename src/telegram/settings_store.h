#pragma once
// The Telegram settings map {token, owner_id, enabled, language, alerts}: normalising any value,
// the format check of a usable configuration, and the protected file telegram_local.dat.
#include <string_view>

#include "core/json_fwd.h"

namespace telegram {

// A normalised settings map: exactly the five keys in their order, `alerts` one switch per kind of
// ALERTS in that order.
using TelegramSettings = core::Json;

// Normalises any value (null, a non-object, a partial map) into a settings map; never fails.
// `token` and `owner_id`: text trimmed like Python's str.strip, an integer in decimal, a float in
// its repr form; any other type gives "".
TelegramSettings settings(const core::Json& value);
TelegramSettings settings();

// The normalised value, or TelegramError "token_format" / "id_format" (the token is checked
// first). Token: 5..16 ASCII digits, ":", 25..100 of [A-Za-z0-9_-]. Owner id: ASCII digits whose
// value lies in 1..2^52-1 (leading zeros allowed and kept).
TelegramSettings validate(const core::Json& value);

// The owner id of a validated map as an integer.
long long owner_number(const TelegramSettings& settings);

// The stored map, or the defaults when the data folder, the file, its protection or its JSON
// fails in any way (a file that exists but cannot be used is kept aside first, see
// app::read_store). Never fails.
TelegramSettings load_settings();

// Stores settings(value) protected in telegram_local.dat (through telegram_local.tmp, synced,
// renamed over). Every failure reaches the caller; the old file then stays as it was.
void save_settings(const core::Json& value);

}  // namespace telegram
