// The alert notice texts in both languages and what their details add.
#include <gtest/gtest.h>

#include <string>

#include "fake_command_window.h"
#include "telegram/telegram_commands.h"

namespace telegram_test {
namespace {

using core::Json;

struct NoticeCase {
  const char* kind;
  Json part;
  Json reason;
  const char* lang;
  const char* text;
};

std::string notice_of(const NoticeCase& c) {
  FakeCommandWindow window;
  window.lang = c.lang;
  telegram::notify(window, c.kind, c.part, c.reason);
  EXPECT_EQ(window.owner.notices.size(), 1u) << c.kind;
  if (window.owner.notices.empty()) return {};
  EXPECT_EQ(window.owner.notices[0].kind, c.kind);
  return window.owner.notices[0].text;
}

TEST(Notices, EveryKindInBothLanguages) {
  const Json none;
  const NoticeCase cases[] = {
      {"fish_loss", none, none, "ru", "🐟 Рыба сорвалась: игра показала сообщение о сходе или обрыве лески."},
      {"fish_loss", none, none, "uk", "🐟 Риба зірвалася: гра показала повідомлення про схід або обрив волосіні."},
      {"missing_gear", none, none, "ru", "🧰 Проверь снасти: удочка не собрана."},
      {"missing_gear", none, none, "uk", "🧰 Перевір снасті: вудка не зібрана."},
      {"stuck", 5, none, "ru", "⏳ Бот застрял: 5 мин нет заброса или интерфейса рыбалки. Проверь игру."},
      {"stuck", 5, none, "uk", "⏳ Бот застряг: 5 хв немає закидання або інтерфейсу риболовлі. Перевір гру."},
      {"scene_change", none, none, "ru", "🚨 Резко сменилась картинка игры (возможно, телепорт). Рыбалка на паузе."},
      {"scene_change", none, none, "uk", "🚨 Різко змінилася картинка гри (можливо, телепорт). Риболовлю призупинено."},
      {"needs_missing", "food", none, "ru",
       "🥪 Быстрый слот 1 пуст (еда). Положи его в слот 1."},
      {"needs_missing", "food", none, "uk",
       "🥪 Швидкий слот 1 порожній (їжа). Поклади в слот 1."},
      {"bag_full", "no_backpack", none, "ru", "🎒 Сумки (рюкзака) нет — места для рыбы нет. Рыбалка на паузе."},
      {"bag_full", "no_backpack", none, "uk", "🎒 Сумки (рюкзака) немає — місця для риби немає. Риболовлю призупинено."},
      {"offer_declined", none, none, "ru", "🙅 Бот отклонил предложение игрока (N)."},
      {"offer_declined", none, none, "uk", "🙅 Бот відхилив пропозицію гравця (N)."},
      {"fishing_error", none, none, "ru", "⚠ Рыбалка остановлена из-за ошибки. Проверь окно QUORVA FISH."},
      {"fishing_error", none, none, "uk", "⚠ Риболовлю зупинено через помилку. Перевір вікно QUORVA FISH."},
      {"unknown_error", none, none, "ru", "❔ Произошла неизвестная ошибка. Проверь приложение и журнал."},
      {"unknown_error", none, none, "uk", "❔ Сталася невідома помилка. Перевір додаток і журнал."},
  };
  for (const NoticeCase& c : cases) EXPECT_EQ(notice_of(c), c.text) << c.kind << " " << c.lang;
}

TEST(Notices, DetailsShapeTheText) {
  const Json none;
  const NoticeCase cases[] = {
      {"stuck", none, none, "uk", "⏳ Бот застряг: 4 хв немає закидання або інтерфейсу риболовлі. Перевір гру."},
      {"stuck", 0, none, "uk", "⏳ Бот застряг: 4 хв немає закидання або інтерфейсу риболовлі. Перевір гру."},
      {"stuck", 7, none, "uk", "⏳ Бот застряг: 7 хв немає закидання або інтерфейсу риболовлі. Перевір гру."},
      {"needs_missing", "water", none, "ru",
       "🥪 Быстрый слот 2 пуст (напиток). Положи его в слот 2."},
      {"needs_missing", "water", none, "uk",
       "🥪 Швидкий слот 2 порожній (напій). Поклади в слот 2."},
      {"needs_missing", none, none, "uk",
       "🥪 Швидкий слот 2 порожній (напій). Поклади в слот 2."},
      {"bag_full", "inventory_full", none, "ru",
       "🎒 Инвентарь полон, рыба отпущена. Рыбалка на паузе — освободи место."},
      {"bag_full", "inventory_full", none, "uk",
       "🎒 Інвентар повний, рибу відпущено. Риболовлю призупинено — звільни місце."},
      {"bag_full", "backpack_full", none, "ru",
       "🎒 Место полное: в рюкзаке нет места для рыбы. Рыбалка на паузе — посмотрите инвентарь."},
      {"bag_full", none, none, "uk",
       "🎒 Місце повне: у рюкзаку немає місця для риби. Риболовлю призупинено — перевір інвентар."},
      {"missing_gear", "reel", "no_stock", "ru",
       "🧰 Проверь снасти: удочка не собрана.\nКатушка: Котушка "
       "«Голяк»\n"
       "В списке нет доступных предметов."},
      {"missing_gear", "anchor", "no_stock", "uk",
       "🧰 Перевір снасті: вудка не зібрана.\nУ списку немає "
       "доступних "
       "предметів."},
      {"missing_gear", "hook", "no_such_reason", "uk",
       "🧰 Перевір снасті: вудка не зібрана.\nГачок: "},
      {"catfish_alert", none, none, "uk", "❔ Сталася невідома помилка. Перевір додаток і журнал."},
  };
  for (const NoticeCase& c : cases) {
    EXPECT_EQ(notice_of(c), c.text) << c.kind << " " << c.part.dump() << " " << c.lang;
  }
}

}  // namespace
}  // namespace telegram_test
