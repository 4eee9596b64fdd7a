#include "update/update_texts.h"

#include "core/text.h"

namespace update::client_text {
namespace {

struct Row {
  const char* key;
  const char* ru;
  const char* uk;
};

TextTable table_of(std::initializer_list<Row> rows) {
  TextTable table;
  for (const Row& row : rows) {
    table["ru"][row.key] = row.ru;
    table["uk"][row.key] = row.uk;
  }
  return table;
}

}  // namespace

const TextTable& ERRORS() {
  static const TextTable table = table_of({
      {"network_timeout", "Сервер не ответил вовремя. Нажми обновление ещё раз — загрузка продолжится.",
       "Сервер не відповів вчасно. Натисни оновлення ще раз — завантаження продовжиться."},
      {"network_error", "Соединение прервалось. Скачанная часть сохранена; можно повторить.",
       "З’єднання перервалося. Завантажена частина збережена; можна повторити."},
      {"tls_certificate", "Не удалось подтвердить защищённое соединение. Проверь дату Windows и подключение.",
       "Не вдалося підтвердити захищене з’єднання. Перевір дату Windows та підключення."},
      {"file_permission", "Windows не разрешила запись файла. Проверь доступ к папке программы.",
       "Windows не дозволила запис файлу. Перевір доступ до папки програми."},
      {"disk_full", "Недостаточно места на диске. Освободи место и повтори.",
       "Недостатньо місця на диску. Звільни місце та повтори."},
      {"download_interrupted", "Файл загрузился не полностью. Скачанная часть сохранена.",
       "Файл завантажений не повністю. Завантажена частина збережена."},
      {"download_integrity", "Скачанный файл повреждён. Установка отменена; повтори загрузку.",
       "Завантажений файл пошкоджений. Встановлення скасовано; повтори завантаження."},
      {"update_cancelled", "Загрузка отменена. Её можно продолжить позже.",
       "Завантаження скасовано. Його можна продовжити пізніше."},
      {"update_busy", "Загрузка уже выполняется.", "Завантаження вже виконується."},
      {"invalid_signature", "Подпись обновления не подтверждена. Установка заблокирована.",
       "Підпис оновлення не підтверджений. Встановлення заблоковано."},
      {"invalid_update", "Манифест или файл обновления не прошёл проверку.",
       "Маніфест або файл оновлення не пройшов перевірку."},
      {"invalid_update_target", "Не найден EXE для замены. Запусти сохранённый файл программы.",
       "Не знайдений EXE для заміни. Запусти збережений файл програми."},
      {"install_permission", "Нет прав на замену EXE. Перемести программу в свою папку и повтори.",
       "Немає прав на заміну EXE. Перемісти програму у свою папку та повтори."},
      {"helper_blocked", "Windows не разрешила запуск установщика. Подробности в update.log.",
       "Windows не дозволила запуск інсталятора. Подробиці в update.log."},
      {"helper_start_timeout", "Установщик не подтвердил запуск. Подробности в update.log.",
       "Інсталятор не підтвердив запуск. Подробиці в update.log."},
  });
  return table;
}

const TextTable& PATCH_TEXT() {
  static const TextTable table = table_of({
      {"update_download", "Загрузка", "Завантаження"},
      {"update_verify", "Проверяю скачанный файл…", "Перевіряю завантажений файл…"},
      {"update_retry", "Повторяю загрузку", "Повторюю завантаження"},
      {"update_installing", "Устанавливаю обновление…", "Встановлюю оновлення…"},
  });
  return table;
}

}  // namespace update::client_text

namespace update {

std::string update_error_text(std::string_view code, std::string_view language) {
  const std::string lang = language == "ru" ? "ru" : "uk";
  const auto& sentences = client_text::ERRORS().at(lang);
  std::string message;
  if (const auto found = sentences.find(std::string(code)); found != sentences.end()) {
    message = found->second;
  } else if (lang == "ru") {
    message = "Сервер или установщик вернул ошибку. Можно повторить; подробности в update.log.";
  } else {
    message = "Сервер або інсталятор повернув помилку. Можна повторити; подробиці в update.log.";
  }
  return message + " [" + core::cp_truncate(code, 50) + "]";
}

}  // namespace update
