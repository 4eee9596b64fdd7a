#include "telegram/settings_store.h"

#include <algorithm>
#include <system_error>

#include "app/damaged_store.h"
#include "app/profile_store.h"
#include "core/json.h"
#include "core/pyjson.h"
#include "core/pynum.h"
#include "core/text.h"
#include "platform/files.h"
#include "telegram/bot_texts.h"
#include "telegram/telegram_error.h"

namespace telegram {
namespace {

constexpr const char* kSettingsFile = "telegram_local.dat";
constexpr std::size_t kTokenDigitsMin = 5, kTokenDigitsMax = 16;
constexpr std::size_t kTokenTailMin = 25, kTokenTailMax = 100;
constexpr unsigned long long kOwnerIdLimit = 4503599627370496ULL;  // 2^52, exclusive

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_token_tail_char(char c) {
  return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '-';
}

// The text form of a token or owner id entry.
std::string entry_text(const core::Json* entry) {
  if (entry == nullptr) return {};
  if (entry->is_string()) return core::strip_py(entry->get_ref<const std::string&>());
  if (entry->is_number_integer()) {
    return entry->is_number_unsigned() ? std::to_string(entry->get<unsigned long long>())
                                       : std::to_string(entry->get<long long>());
  }
  if (entry->is_number_float()) return core::py_float_text(entry->get<double>());
  return {};
}

bool token_well_formed(const std::string& token) {
  const auto colon = token.find(':');
  if (colon == std::string::npos || colon < kTokenDigitsMin || colon > kTokenDigitsMax) return false;
  if (!std::all_of(token.begin(), token.begin() + colon, is_digit)) return false;
  const std::size_t tail = token.size() - colon - 1;
  if (tail < kTokenTailMin || tail > kTokenTailMax) return false;
  return std::all_of(token.begin() + colon + 1, token.end(), is_token_tail_char);
}

bool owner_id_well_formed(const std::string& owner_id) {
  if (owner_id.empty() || !std::all_of(owner_id.begin(), owner_id.end(), is_digit)) return false;
  // Compared without overflow: the significant digits first, then their value.
  const std::string digits = owner_id.substr(std::min(owner_id.find_first_not_of('0'), owner_id.size()));
  if (digits.empty() || digits.size() > 16) return false;
  return std::stoull(digits) < kOwnerIdLimit;
}

}  // namespace

TelegramSettings settings(const core::Json& value) {
  static const core::Json kEmpty = core::Json::object();
  const core::Json& map = value.is_object() ? value : kEmpty;

  const core::Json* language = core::json_find(map, "language");
  std::string chosen = "uk";
  if (language != nullptr && language->is_string()) {
    const auto& text = language->get_ref<const std::string&>();
    if (std::find(BOT_LANGUAGES.begin(), BOT_LANGUAGES.end(), text) != BOT_LANGUAGES.end()) chosen = text;
  }

  const core::Json* stored_alerts = core::json_find(map, "alerts");
  core::Json alerts = core::Json::object();
  for (std::string_view kind : ALERTS) {
    const core::Json* entry = stored_alerts != nullptr ? core::json_find(*stored_alerts, kind) : nullptr;
    alerts[std::string(kind)] = entry == nullptr || (entry->is_boolean() && entry->get<bool>());
  }

  core::Json out = core::Json::object();
  out["token"] = entry_text(core::json_find(map, "token"));
  out["owner_id"] = entry_text(core::json_find(map, "owner_id"));
  out["enabled"] = core::json_is_true(map, "enabled");
  out["language"] = chosen;
  out["alerts"] = std::move(alerts);
  return out;
}

TelegramSettings settings() { return settings(core::Json()); }

TelegramSettings validate(const core::Json& value) {
  TelegramSettings normal = settings(value);
  if (!token_well_formed(normal["token"].get_ref<const std::string&>())) throw TelegramError("token_format");
  if (!owner_id_well_formed(normal["owner_id"].get_ref<const std::string&>())) throw TelegramError("id_format");
  return normal;
}

long long owner_number(const TelegramSettings& settings) {
  return std::stoll(core::json_str(settings, "owner_id", "0"));
}

TelegramSettings load_settings() {
  std::filesystem::path path;
  try {
    path = app::folder() / kSettingsFile;
  } catch (const std::system_error&) {
    return settings();
  }
  return settings(app::read_store(path, app::StoreForm::protected_json).value_or(core::Json()));
}

void save_settings(const core::Json& value) {
  const auto path = app::folder() / kSettingsFile;
  const std::string text = core::dumps(settings(value), core::DumpOptions::raw_utf8());
  platform::write_atomic(path, app::transform(text));
}

}  // namespace telegram
