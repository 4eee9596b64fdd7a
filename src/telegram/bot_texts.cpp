#include "telegram/bot_texts.h"

namespace telegram {
namespace {

constexpr BotWords kRussian{
    "🎣 Улов",
    "🏆 Топ улова",
    "▶ Включить",
    "⏹ Выключить",
    "📡 Состояние",
    "QUORVA FISH подключён к этому ПК. Управление доступно только владельцу.",
    "Связь восстановлена. При необходимости повтори команду.",
    "Выбери действие:",
};

constexpr BotWords kUkrainian{
    "🎣 Улов",
    "🏆 Топ улову",
    "▶ Увімкнути",
    "⏹ Вимкнути",
    "📡 Стан",
    "QUORVA FISH підключено до цього ПК. Керування доступне лише власнику.",
    "Зв\u2019язок відновлено. За потреби повтори команду.",
    "Обери дію:",
};

}  // namespace

std::string_view BotWords::label(std::string_view command_word) const {
  if (command_word == "stats") return stats;
  if (command_word == "top") return top;
  if (command_word == "start") return start;
  if (command_word == "stop") return stop;
  if (command_word == "status") return status;
  return {};
}

const BotWords& bot_words(std::string_view language) { return language == "ru" ? kRussian : kUkrainian; }

}  // namespace telegram
