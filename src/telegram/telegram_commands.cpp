#include "telegram/telegram_commands.h"

#include <string>

#include "core/fish_table.h"
#include "core/pynum.h"
#include "tasks/equipment_reasons.h"
#include "tasks/rod_catalogue.h"
#include "telegram/bot_client.h"
#include "telegram/command_window.h"

namespace telegram {

namespace {

// One text in both languages.
struct Words {
  std::string_view uk;
  std::string_view ru;
  std::string_view in(bool russian) const { return russian ? ru : uk; }
};

namespace answer {
constexpr Words kUpdate{"Виконується оновлення. Дочекайся перезапуску.",
                        "Выполняется обновление. Дождись перезапуска."};
constexpr Words kAlreadyOn{"Риболовля вже увімкнена.", "Рыбалка уже включена."};
constexpr Words kOpenGame{"Відкрий активне вікно NG MP та повтори команду.",
                          "Открой активное окно NG MP и повтори команду."};
constexpr Words kStarted{"Риболовлю увімкнено.", "Рыбалка включена."};
constexpr Words kFailed{"Не вдалося увімкнути риболовлю.", "Не удалось включить рыбалку."};
constexpr Words kStopped{"Риболовлю зупинено / зупиняється.", "Рыбалка остановлена / останавливается."};
constexpr Words kSession{"🎣 Спіймано за сесію: ", "🎣 Поймано за сессию: "};
constexpr Words kTotal{"Загалом: ", "Всего: "};
constexpr Words kReleased{"Відпущено: ", "Отпущено: "};
constexpr Words kTopHeader{"🏆 Топ улову", "🏆 Топ улова"};
constexpr Words kNoTrophy{"Поки немає підтверджених трофеїв.", "Пока нет подтверждённых трофеев."};
constexpr Words kStatus{"📡 Стан: ", "📡 Состояние: "};
}  // namespace answer

namespace notice {
constexpr Words kFishLoss{"🐟 Риба зірвалася: гра показала повідомлення про схід або обрив волосіні.",
                          "🐟 Рыба сорвалась: игра показала сообщение о сходе или обрыве лески."};
constexpr Words kMissingGear{"🧰 Перевір снасті: вудка не зібрана.",
                             "🧰 Проверь снасти: удочка не собрана."};
constexpr Words kStuckBefore{"⏳ Бот застряг: ", "⏳ Бот застрял: "};
constexpr Words kStuckAfter{" хв немає закидання або інтерфейсу риболовлі. Перевір гру.",
                            " мин нет заброса или интерфейса рыбалки. Проверь игру."};
constexpr Words kSceneChange{"🚨 Різко змінилася картинка гри (можливо, телепорт). Риболовлю призупинено.",
                             "🚨 Резко сменилась картинка игры (возможно, телепорт). Рыбалка на паузе."};
constexpr Words kNeedsSlot{"🥪 Швидкий слот ", "🥪 Быстрый слот "};
constexpr Words kNeedsEmpty{" порожній (", " пуст ("};
constexpr Words kNeedsPut{"). Поклади в слот ", "). Положи его в слот "};
constexpr Words kFood{"їжа", "еда"};
constexpr Words kDrink{"напій", "напиток"};
constexpr Words kNoBackpack{"🎒 Сумки (рюкзака) немає — місця для риби немає. Риболовлю призупинено.",
                            "🎒 Сумки (рюкзака) нет — места для рыбы нет. Рыбалка на паузе."};
constexpr Words kInventoryFull{"🎒 Інвентар повний, рибу відпущено. Риболовлю призупинено — звільни місце.",
                               "🎒 Инвентарь полон, рыба отпущена. Рыбалка на паузе — освободи место."};
constexpr Words kBagFull{"🎒 Місце повне: у рюкзаку немає місця для риби. Риболовлю призупинено — перевір інвентар.",
                         "🎒 Место полное: в рюкзаке нет места для рыбы. Рыбалка на паузе — посмотрите инвентарь."};
constexpr Words kOfferDeclined{"🙅 Бот відхилив пропозицію гравця (N).", "🙅 Бот отклонил предложение игрока (N)."};
constexpr Words kFishingError{"⚠ Риболовлю зупинено через помилку. Перевір вікно QUORVA FISH.",
                              "⚠ Рыбалка остановлена из-за ошибки. Проверь окно QUORVA FISH."};
constexpr Words kUnknown{"❔ Сталася невідома помилка. Перевір додаток і журнал.",
                         "❔ Произошла неизвестная ошибка. Проверь приложение и журнал."};
}  // namespace notice

constexpr std::size_t kTopCount = 10;

std::string text(std::string_view words) { return std::string(words); }

std::string start_answer(CommandWindow& window, bool russian, const std::function<bool()>& game_foreground) {
  const std::string stage = window.update_stage();
  if (stage == "downloading" || stage == "installing") return text(answer::kUpdate.in(russian));
  if (window.worker_running()) return text(answer::kAlreadyOn.in(russian));
  if (!game_foreground || !game_foreground()) return text(answer::kOpenGame.in(russian));
  window.set_want_running(true);
  window.request_start();
  return text((window.worker_running() ? answer::kStarted : answer::kFailed).in(russian));
}

std::string stop_answer(CommandWindow& window, bool russian) {
  window.set_want_running(false);
  window.stop_worker("telegram");
  window.count_fishing_time(false);
  window.set_run_state(window.worker_running() ? "stopping" : "ready");
  return text(answer::kStopped.in(russian));
}

std::string stats_answer(const CommandWindow& window, bool russian) {
  const core::Json session = window.counters(false);
  const core::Json total = window.counters(true);
  return text(answer::kSession.in(russian)) + std::to_string(core::json_int(session, "caught", 0)) + "\n" +
         text(answer::kTotal.in(russian)) + std::to_string(core::json_int(total, "caught", 0)) + "\n" +
         text(answer::kReleased.in(russian)) + std::to_string(core::json_int(total, "release_actions", 0));
}

// A species the table does not know (a damaged trophies file) is named by its id.
std::string species_name(const core::Json& trophy, bool russian) {
  const std::string id = core::json_str(trophy, "species");
  const core::FishSpecies* species = core::find_fish(id);
  if (species == nullptr) return id;
  return russian ? species->name_ru : species->name_uk;
}

std::string top_answer(const CommandWindow& window, bool russian) {
  std::string out = text(answer::kTopHeader.in(russian));
  const core::Json trophies = window.trophy_list();
  if (!trophies.is_array() || trophies.empty()) return out + "\n" + text(answer::kNoTrophy.in(russian));
  std::size_t place = 0;
  for (const core::Json& trophy : trophies) {
    if (place == kTopCount) break;
    ++place;
    out += "\n" + std::to_string(place) + ". " + species_name(trophy, russian) + " — " +
           core::format_g(core::json_num(trophy, "kg", 0.0)) + " кг";
  }
  return out;
}

// Whole minutes without progress; 4 when the window named none.
std::string stuck_minutes(const core::Json& part) {
  if (!core::json_truthy(part)) return "4";
  if (part.is_number_integer() || part.is_number_unsigned()) return part.dump();
  if (part.is_number_float()) return core::format_g(part.get<double>());
  return part.is_string() ? part.get<std::string>() : part.dump();
}

std::string missing_gear_text(const CommandWindow& window, bool russian, const std::string& lang,
                              const core::Json& part, const core::Json& reason) {
  std::string out = text(notice::kMissingGear.in(russian));
  if (part.is_string()) {
    const std::string name = part.get<std::string>();
    if (const auto which = tasks::part_from_name(name)) {
      if (const auto label = tasks::part_label(lang, *which)) {
        out += "\n" + std::string(*label) + ": " + window.item_name(name);
      }
    }
  }
  if (reason.is_string()) {
    const std::string_view sentence = tasks::reason_text(lang, reason.get<std::string>());
    if (!sentence.empty()) out += "\n" + std::string(sentence);
  }
  return out;
}

std::string notice_text(const CommandWindow& window, std::string_view kind, const core::Json& part,
                        const core::Json& reason) {
  const std::string lang = window.language() == "ru" ? "ru" : "uk";
  const bool russian = lang == "ru";
  if (kind == "fish_loss") return text(notice::kFishLoss.in(russian));
  if (kind == "missing_gear") return missing_gear_text(window, russian, lang, part, reason);
  if (kind == "stuck") {
    return text(notice::kStuckBefore.in(russian)) + stuck_minutes(part) + text(notice::kStuckAfter.in(russian));
  }
  if (kind == "scene_change") return text(notice::kSceneChange.in(russian));
  if (kind == "needs_missing") {
    const bool food = part.is_string() && part.get<std::string>() == "food";
    const std::string slot = food ? "1" : "2";
    return text(notice::kNeedsSlot.in(russian)) + slot + text(notice::kNeedsEmpty.in(russian)) +
           text((food ? notice::kFood : notice::kDrink).in(russian)) + text(notice::kNeedsPut.in(russian)) + slot + ".";
  }
  if (kind == "bag_full") {
    const std::string why = part.is_string() ? part.get<std::string>() : std::string();
    if (why == "no_backpack") return text(notice::kNoBackpack.in(russian));
    if (why == "inventory_full") return text(notice::kInventoryFull.in(russian));
    return text(notice::kBagFull.in(russian));
  }
  if (kind == "offer_declined") return text(notice::kOfferDeclined.in(russian));
  if (kind == "fishing_error") return text(notice::kFishingError.in(russian));
  return text(notice::kUnknown.in(russian));
}

}  // namespace

void handle_command(CommandWindow& window, const core::Json& values, const std::function<bool()>& game_foreground) {
  BotClient* owner = window.bot();
  if (owner == nullptr) return;
  // Runs count from 0; an event without a whole-number run matches none.
  const long long run = core::json_int(values, "generation", -1);
  if (run < 0 || run != owner->generation()) return;
  if (!core::json_is_true(owner->config(), "enabled") || window.is_closing()) return;

  const std::string command = core::json_str(values, "command");
  const bool russian = window.language() == "ru";
  std::string reply;
  if (command == "start") {
    reply = start_answer(window, russian, game_foreground);
  } else if (command == "stop") {
    reply = stop_answer(window, russian);
  } else if (command == "stats") {
    reply = stats_answer(window, russian);
  } else if (command == "top") {
    reply = top_answer(window, russian);
  } else if (command == "status") {
    reply = text(answer::kStatus.in(russian)) + window.word(window.run_state());
  } else {
    return;
  }
  owner->reply(reply, run);
}

void notify(CommandWindow& window, std::string_view kind, const core::Json& part, const core::Json& reason) {
  BotClient* owner = window.bot();
  if (owner == nullptr) return;
  owner->notify(kind, notice_text(window, kind, part, reason));
}

}  // namespace telegram
