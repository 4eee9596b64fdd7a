// The worker's message side: the owner check, commands and the menu, notices, the outbox and the
// send thread.
#include <algorithm>
#include <limits>
#include <optional>

#include "core/clock.h"
#include "core/json.h"
#include "core/text.h"
#include "telegram/bot_api.h"
#include "telegram/bot_worker.h"
#include "telegram/telegram_error.h"

namespace telegram {
namespace {

constexpr std::string_view kCallbackPrefix = "qvr:";
constexpr double kFirstSendDelay = 0.5;
constexpr double kLongestSendDelay = 15.0;
constexpr double kDateTolerance = 2.0;

// The command word of a slash command (already cut at "@" and lower-cased); "" for none.
std::string_view slash_command(std::string_view first) {
  if (first == "/stats") return "stats";
  if (first == "/top") return "top";
  if (first == "/on") return "start";
  if (first == "/off") return "stop";
  if (first == "/status") return "status";
  return {};
}

// An update id: a JSON integer that leaves room for the next one.
std::optional<long long> update_id_of(const core::Json& update) {
  const core::Json* id = core::json_find(update, "update_id");
  if (id == nullptr || !id->is_number_integer() || id->is_number_unsigned()) return std::nullopt;
  const long long value = id->get<long long>();
  if (value == std::numeric_limits<long long>::max()) return std::nullopt;
  return value;
}

// True when `value` is the JSON integer `expected` (floats, texts and booleans never match).
bool is_integer(const core::Json* value, long long expected) {
  return value != nullptr && value->is_number_integer() && !value->is_number_unsigned() &&
         value->get<long long>() == expected;
}

const core::Json& member_or_empty(const core::Json* holder, std::string_view key) {
  static const core::Json kEmpty = core::Json::object();
  const core::Json* found = holder != nullptr ? core::json_find(*holder, key) : nullptr;
  return found != nullptr ? *found : kEmpty;
}

}  // namespace

const BotWords& BotWorker::words() const { return bot_words(core::json_str(*settings(), "language", "uk")); }

core::Json BotWorker::keyboard() const {
  const BotWords& labels = words();
  auto button = [&](std::string_view word) {
    core::Json b = core::Json::object();
    b["text"] = labels.label(word);
    b["callback_data"] = std::string(kCallbackPrefix) + std::string(word);
    return b;
  };
  core::Json rows = core::Json::array();
  rows.push_back(core::Json::array({button("stats"), button("top")}));
  rows.push_back(core::Json::array({button("start"), button("stop")}));
  rows.push_back(core::Json::array({button("status")}));
  core::Json markup = core::Json::object();
  markup["inline_keyboard"] = std::move(rows);
  return markup;
}

void BotWorker::send(const std::string& text) {
  core::Json values = core::Json::object();
  values["chat_id"] = owner_number(*settings());
  values["text"] = core::cp_truncate(text, kTextLimit);
  values["reply_markup"] = keyboard();
  call("sendMessage", values);
  owner_ready_.store(true);
}

bool BotWorker::enqueue(const std::string& text) {
  if (stop_.is_set()) return false;
  return outbox_.try_push(core::cp_truncate(text, kTextLimit));
}

bool BotWorker::notify(std::string_view kind, const std::string& text) {
  if (!core::json_is_true(member_or_empty(settings().get(), "alerts"), kind)) return false;
  {
    std::lock_guard lock(notices_lock_);
    const double now = runtime_.clock->now();
    auto key = std::make_pair(std::string(kind), text);
    if (auto found = last_notices_.find(key); found != last_notices_.end() && now - found->second < kNoticeWindow) {
      return false;
    }
    // Entries older than the window hold nothing back any more.
    std::erase_if(last_notices_, [&](const auto& entry) { return now - entry.second >= kNoticeWindow; });
    // Recorded before queueing: a notice the outbox refuses is still held back.
    last_notices_[std::move(key)] = now;
  }
  return enqueue(text);
}

void BotWorker::handle(const core::Json& update) {
  const std::optional<long long> uid = update_id_of(update);
  if (!uid || *uid < offset_) return;
  offset_ = *uid + 1;

  const core::Json* callback = core::json_find(update, "callback_query");
  if (callback != nullptr && !core::json_truthy(*callback)) callback = nullptr;
  const core::Json* message = core::json_find(callback != nullptr ? *callback : update, "message");
  const core::Json* sender = nullptr;
  if (callback != nullptr) {
    sender = &member_or_empty(callback, "from");
  } else if (message != nullptr && core::json_truthy(*message)) {
    sender = &member_or_empty(message, "from");
  }
  if (message == nullptr || !message->is_object()) return;

  // Only the owner's own private chat with the bot counts, and never a bot.
  const long long owner = owner_number(*settings());
  const core::Json& chat = member_or_empty(message, "chat");
  const core::Json* is_bot = sender != nullptr ? core::json_find(*sender, "is_bot") : nullptr;
  if (is_bot != nullptr && !(is_bot->is_boolean() && !is_bot->get<bool>())) return;
  if (sender == nullptr || !is_integer(core::json_find(*sender, "id"), owner)) return;
  if (!is_integer(core::json_find(chat, "id"), owner)) return;
  if (core::json_str(chat, "type") != "private") return;

  std::string_view command;
  if (callback != nullptr) {
    const core::Json* data = core::json_find(*callback, "data");
    for (std::string_view word : COMMAND_WORDS) {
      if (data != nullptr && data->is_string() &&
          data->get_ref<const std::string&>() == std::string(kCallbackPrefix) + std::string(word)) {
        command = word;
        break;
      }
    }
    if (command.empty()) return;
    core::Json answer = core::Json::object();
    const core::Json* id = core::json_find(*callback, "id");
    answer["callback_query_id"] = id != nullptr ? *id : core::Json("");
    call("answerCallbackQuery", answer);
  } else {
    const core::Json* date = core::json_find(*message, "date");
    if (date == nullptr || !core::json_is_number(*date) || date->get<double>() < started_at_ - kDateTolerance) {
      return;
    }
    const std::string text = core::strip_py(core::json_str(*message, "text"));
    const std::string first = core::ascii_lower(text.substr(0, text.find('@')));
    if (first == "/start" || first == "/help") {
      enqueue(std::string(words().menu));
      return;
    }
    command = slash_command(first);
    if (command.empty()) {
      const BotWords& labels = words();
      for (std::string_view word : COMMAND_WORDS) {
        if (text == labels.label(word)) {
          command = word;
          break;
        }
      }
    }
    if (command.empty()) return;
  }
  core::Json values = core::Json::object();
  values["command"] = command;
  values["request_id"] = *uid;
  emit_("command", std::move(values));
}

void BotWorker::send_loop() {
  double delay = kFirstSendDelay;
  while (!stop_.is_set()) {
    // Sleeps until a text comes: stop() puts an empty one in, so a stop is seen at once without
    // waking the idle thread on a timer.
    std::optional<std::string> text = outbox_.pop();
    if (!text || stop_.is_set()) continue;
    try {
      send(*text);
      delay = kFirstSendDelay;
    } catch (const CallAborted&) {
      return;
    } catch (const TelegramError& error) {
      if (error.code() == "http_400" || error.code() == "http_403") {
        // The owner's chat refuses the bot's messages: the text is lost, nothing waits.
        owner_ready_.store(false);
        emit_status("need_start", true);
        continue;
      }
      // Behind whatever was queued meanwhile; dropped when the outbox is full.
      outbox_.try_push(std::move(*text));
      if (runtime_.wait(stop_, std::max(delay, static_cast<double>(error.retry_after())))) return;
      delay = std::min(delay * 2, kLongestSendDelay);
    }
  }
}

}  // namespace telegram
