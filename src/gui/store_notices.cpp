#include "gui/store_notices.h"

#include <array>
#include <algorithm>

#include <QLabel>
#include <QVBoxLayout>

#include "gui/orlim_window.h"
#include "gui/qt_text.h"
#include "gui/text_row.h"

namespace gui {
namespace {

// Keyed by the store's file name; "%1" is the kept copy's file name.
constexpr std::array<TextRow, 4> kNotices{{
    {"statistics.json", "Файл статистики пошкоджено — його збережено як %1, лічильники почато заново.",
     "Файл статистики повреждён — он сохранён как %1, счётчики начаты заново."},
    {"trophies.json", "Файл трофеїв пошкоджено — його збережено як %1, список почато заново.",
     "Файл трофеев повреждён — он сохранён как %1, список начат заново."},
    {"preferences.dat", "Налаштування не прочитано — файл збережено як %1, діють типові.",
     "Настройки не прочитаны — файл сохранён как %1, действуют стандартные."},
    {"telegram_local.dat",
     "Налаштування Telegram не прочитано (файл пошкоджено або ключ втрачено) — його збережено як %1. Введи токен і "
     "Telegram ID знову.",
     "Настройки Telegram не прочитаны (файл повреждён или ключ потерян) — он сохранён как %1. Введи токен и Telegram "
     "ID заново."},
}};

QString notice_text(std::string_view lang, const app::KeptStore& kept) {
  for (const TextRow& row : kNotices) {
    if (row.key != kept.store) continue;
    return qt_text(lang == "ru" ? row.ru : row.uk).arg(qt_text(kept.kept.filename().string()));
  }
  return {};
}

}  // namespace

QString store_notices(const OrlimWindow& w, std::initializer_list<std::string_view> stores) {
  QStringList lines;
  for (const app::KeptStore& kept : w.kept_stores) {
    if (std::find(stores.begin(), stores.end(), kept.store) == stores.end()) continue;
    if (QString line = notice_text(w.lang, kept); !line.isEmpty()) lines.append(line);
  }
  return lines.join(QLatin1Char('\n'));
}

void add_store_notices(OrlimWindow& w, QVBoxLayout& layout, std::initializer_list<std::string_view> stores) {
  const QString text = store_notices(w, stores);
  if (text.isEmpty()) return;
  QLabel* notice = w.label(text, 9, QStringLiteral("#F4B19E"), false, true);
  notice->setObjectName(QStringLiteral("storeNotice"));
  notice->setTextFormat(Qt::PlainText);
  layout.addWidget(notice);
}

}  // namespace gui
