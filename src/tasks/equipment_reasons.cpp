#include "tasks/equipment_reasons.h"

namespace tasks {

constexpr std::array<EquipmentReason, 9> REASONS{{
    {kReasonNoStock, "У списку немає доступних предметів.", "В списке нет доступных предметов."},
    {kReasonConfiguredItemUnavailable, "Обраний предмет не знайдений у запасах.",
     "Выбранный предмет не найден в запасах."},
    {kReasonReplacementDisabled, "Заміна цієї деталі вимкнена.", "Замена этой детали выключена."},
    {kReasonReplacementNotConfirmed, "Гра не підтвердила встановлення деталі.",
     "Игра не подтвердила установку детали."},
    {kReasonMenuNotOpen, "Меню G не відкрилося.", "Меню G не открылось."},
    {kReasonMenuNotClosed, "Меню не закрилося.", "Меню не закрылось."},
    {kReasonMenuLost, "Вікно снастей зникло.", "Окно снастей пропало."},
    {kReasonMissingSlotsUnreadable, "Не вдалося прочитати відсутні деталі.",
     "Не удалось прочитать недостающие детали."},
    {kReasonVisionError, "Не вдалося розпізнати меню. Перевір журнал.", "Не удалось распознать меню. Проверь журнал."},
}};

std::string_view reason_text(std::string_view lang, std::string_view code) {
  const bool uk = lang == "uk";
  if (!uk && lang != "ru") return {};
  for (const EquipmentReason& reason : REASONS) {
    if (reason.code == code) return uk ? reason.uk : reason.ru;
  }
  return {};
}

}  // namespace tasks
