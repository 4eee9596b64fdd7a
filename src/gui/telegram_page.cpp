#include "gui/telegram_page.h"

#include <exception>
#include <system_error>

#include <QAbstractButton>
#include <QDesktopServices>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include "core/json.h"
#include "core/text.h"
#include "gui/orlim_window.h"
#include "gui/page_parts.h"
#include "gui/qt_text.h"
#include "gui/store_notices.h"
#include "gui/telegram_page_words.h"
#include "platform/platform_error.h"
#include "telegram/bot_client.h"
#include "telegram/settings_store.h"
#include "telegram/telegram_error.h"

namespace gui::telegram_page {

constexpr std::array<TextRow, 11> STATUS{{
    {"off", "Підключення вимкнено", "Подключение выключено"},
    {"connecting", "Підключаюся до твого бота…", "Подключаюсь к твоему боту…"},
    {"connected", "Підключено", "Подключено"},
    {"retrying", "Зв’язок втрачено. Підключаюся знову…", "Связь потеряна. Переподключаюсь…"},
    {"need_start", "Надішли /start своєму боту", "Отправь /start своему боту"},
    {"bad_token", "Telegram відхилив токен", "Telegram отклонил токен"},
    {"token_format", "Перевір формат токена", "Проверь формат токена"},
    {"id_format", "Потрібен твій числовий Telegram ID", "Нужен твой числовой Telegram ID"},
    {"webhook_conflict", "До бота вже підключений інший сервер", "У бота уже подключён другой сервер"},
    {"poll_conflict", "Цей бот уже запущений в іншому місці", "Этот бот уже запущен в другом месте"},
    {"service_error", "Помилка служби. Перевір підключення.", "Ошибка службы. Проверь подключение."},
}};

namespace {

struct AlertRow {
  const char* kind;
  const char* title;
  const char* note;
  const char* glyph;
};
// The alerts tab, in the order of the bot's alert kinds.
constexpr AlertRow kAlertRows[] = {
    {"fishing_error", "tg_error", "tg_error_sub", "warning"},
    {"fish_loss", "tg_loss", "tg_loss_sub", "fish_loss"},
    {"unknown_error", "tg_unknown", "tg_unknown_sub", "info"},
    {"missing_gear", "tg_missing", "tg_missing_sub", "rod"},
    {"stuck", "tg_stuck", "tg_stuck_sub", "clock"},
    {"scene_change", "tg_scene", "tg_scene_sub", "eye"},
    {"needs_missing", "tg_needs", "tg_needs_sub", "fish"},
    {"offer_declined", "tg_offer", "tg_offer_sub", "close"},
    {"bag_full", "tg_bag", "tg_bag_sub", "warning"},
};

constexpr const char* kTabs[] = {"tg_connect", "tg_alerts", "tg_help"};

// The stored settings, normalised; the defaults when the window has no bot.
core::Json stored(const OrlimWindow& w) { return telegram::settings(w.telegram ? w.telegram->config() : core::Json()); }

void set_kind(QPushButton& button, const char* kind) {
  button.setProperty("kind", QLatin1StringView(kind));
  button.style()->unpolish(&button);
  button.style()->polish(&button);
}

void render_title(OrlimWindow& w, QVBoxLayout& layout) {
  auto* title = new QVBoxLayout;
  title->setSpacing(2);
  title->addWidget(w.label(QStringLiteral("Telegram"), 24, QStringLiteral("#F4F7F9"), true));
  title->addWidget(w.label(w.t("tg_sub"), 9, QStringLiteral("#8DA7B2")));
  layout.addLayout(title);
}

void render_status_card(OrlimWindow& w, QVBoxLayout& layout, SwitchFactory make_switch) {
  QFrame* card = kit::card();
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(12, 9, 12, 9);
  row->addWidget(w.glyph_label(QStringLiteral("telegram"), {}, 26));
  QLabel* state = w.label({}, 10, QStringLiteral("#B4CCD0"), false, true);
  row->addWidget(state, 1);
  w.telegram_state_label = state;

  QAbstractButton* bot_switch = make_switch(core::json_is_true(stored(w), "enabled"), w.accent());
  bot_switch->setObjectName(QStringLiteral("telegramEnabled"));
  QPointer<QAbstractButton> held(bot_switch);
  QObject::connect(bot_switch, &QAbstractButton::toggled, bot_switch, [&w, held](bool on) {
    w.run_page_handler("telegram switch", [&] {
      if (save_form(w, on) || !held) return;
      const QSignalBlocker quiet(held.data());
      held->setChecked(core::json_is_true(stored(w), "enabled"));
    });
  });
  row->addWidget(bot_switch);
  layout.addWidget(card);
}

void render_tabs(OrlimWindow& w, QVBoxLayout& layout) {
  auto* row = new QHBoxLayout;
  row->setSpacing(5);
  for (const char* tab : kTabs) {
    const std::string key = tab;
    QPushButton* choice = w.button({w.t(key), [&w, key] { set_tab(w, key); }, {}, false, 0});
    set_kind(*choice, w.tg_tab == key ? "selected" : "normal");
    choice->setMinimumHeight(29);
    row->addWidget(choice);
  }
  layout.addLayout(row);
}

bool is_saved_notice(const std::string& notice) {
  for (const TextRow& row : WORDS) {
    if (row.key == "tg_saved") return notice == row.uk || notice == row.ru;
  }
  return false;
}

QLineEdit* draft_field(OrlimWindow& w, const char* key, const char* name, const QString& placeholder, int limit) {
  auto* field = new QLineEdit(qt_text(core::json_str(w.tg_draft, key)));
  field->setObjectName(QLatin1StringView(name));
  field->setPlaceholderText(placeholder);
  field->setMinimumHeight(31);
  field->setMaxLength(limit);
  QObject::connect(field, &QLineEdit::textChanged, field, [&w, key](const QString& text) {
    w.tg_draft[key] = text.toStdString();
    // What is typed now is not what was saved: the "saved" line goes, the privacy line comes back.
    if (is_saved_notice(w.tg_notice)) {
      w.tg_notice.clear();
      if (w.telegram_notice_label) w.telegram_notice_label->setText(w.t("tg_private"));
    }
  });
  return field;
}

void render_connect(OrlimWindow& w, QVBoxLayout& layout) {
  QFrame* card = kit::card();
  auto* box = new QVBoxLayout(card);
  box->setContentsMargins(13, 11, 13, 11);
  box->setSpacing(7);

  box->addWidget(w.label(w.t("tg_token"), 9, QStringLiteral("#9FB8C2")));
  auto* token_row = new QHBoxLayout;
  token_row->setSpacing(6);
  QLineEdit* token = draft_field(w, "token", "personalBotToken", QStringLiteral("123456789:…"), 130);
  token->setEchoMode(QLineEdit::Password);
  token_row->addWidget(token, 1);
  QPointer<QLineEdit> shown(token);
  QPushButton* eye = w.button({{},
                               [shown] {
                                 if (!shown) return;
                                 shown->setEchoMode(shown->echoMode() == QLineEdit::Password ? QLineEdit::Normal
                                                                                             : QLineEdit::Password);
                               },
                               QStringLiteral("eye"),
                               false,
                               31});
  eye->setMinimumHeight(31);
  token_row->addWidget(eye);
  box->addLayout(token_row);

  box->addWidget(w.label(w.t("tg_id"), 9, QStringLiteral("#9FB8C2")));
  box->addWidget(draft_field(w, "owner_id", "personalTelegramId", QStringLiteral("1234567890"), 16));

  auto* actions = new QHBoxLayout;
  actions->addWidget(w.button({w.t("tg_save"), [&w] { save_form(w); }, QStringLiteral("check"), true, 0}));
  QPushButton* open = w.button({w.t("tg_open"), [&w] { open_bot(w); }, QStringLiteral("telegram"), false, 0});
  actions->addWidget(open);
  w.telegram_open_button = open;
  box->addLayout(actions);

  const QString notice = w.tg_notice.empty() ? w.t("tg_private") : qt_text(w.tg_notice);
  QLabel* notice_line = w.label(notice, 8, QStringLiteral("#8DA7B2"), false, true);
  box->addWidget(notice_line);
  w.telegram_notice_label = notice_line;
  layout.addWidget(card, 1);
}

QFrame* alert_card(OrlimWindow& w, const AlertRow& row, const core::Json& alerts, SwitchFactory make_switch) {
  QFrame* card = kit::card();
  card->setMinimumWidth(0);
  auto* line = new QHBoxLayout(card);
  line->setContentsMargins(10, 8, 10, 8);
  line->setSpacing(8);
  line->addWidget(w.glyph_label(QLatin1StringView(row.glyph), {}, 20), 0, Qt::AlignTop);
  auto* words = new QVBoxLayout;
  words->setSpacing(1);
  QLabel* title = w.label(w.t(row.title), 10, QStringLiteral("#F4F7F9"), true, true);
  title->setMinimumWidth(0);
  words->addWidget(title);
  QLabel* note = w.label(w.t(row.note), 8, QStringLiteral("#8DA7B2"), false, true);
  note->setMinimumWidth(0);
  words->addWidget(note);
  line->addLayout(words, 1);
  QAbstractButton* toggle = make_switch(core::json_is_true(alerts, row.kind), w.accent());
  const std::string kind = row.kind;
  QObject::connect(toggle, &QAbstractButton::toggled, toggle,
                   [&w, kind](bool on) { w.run_page_handler("telegram alert", [&] { set_alert(w, kind, on); }); });
  line->addWidget(toggle, 0, Qt::AlignTop);
  return card;
}

void render_alerts(OrlimWindow& w, QVBoxLayout& layout, SwitchFactory make_switch) {
  auto* content = new QWidget;
  auto* grid = new QGridLayout(content);
  grid->setContentsMargins(0, 0, 8, 0);
  grid->setSpacing(7);
  const core::Json alerts = stored(w)["alerts"];
  int index = 0;
  for (const AlertRow& row : kAlertRows) {
    grid->addWidget(alert_card(w, row, alerts, make_switch), index / 2, index % 2);
    ++index;
  }
  QScrollArea* scroll = scroll_page(content);
  layout.addWidget(scroll, 1);
  layout.addWidget(w.button({w.t("tg_test"),
                             [&w] {
                               if (w.telegram) w.telegram->reply(w.t("tg_saved").toStdString());
                             },
                             QStringLiteral("telegram"), false, 0}));
}

void render_help(OrlimWindow& w, QVBoxLayout& layout) {
  QFrame* card = kit::card();
  auto* box = new QVBoxLayout(card);
  box->setContentsMargins(12, 9, 12, 9);
  box->setSpacing(10);
  for (int step = 1; step <= 4; ++step) {
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(w.label(QStringLiteral("%1").arg(step, 2, 10, QLatin1Char('0')), 13, w.accent(), true), 0,
                   Qt::AlignTop);
    auto* words = new QVBoxLayout;
    words->setSpacing(2);
    words->addWidget(w.label(w.t("tg_h" + std::to_string(step)), 10, QStringLiteral("#F4F7F9"), true));
    words->addWidget(w.label(w.t("tg_b" + std::to_string(step)), 8, QStringLiteral("#9CB4BE"), false, true));
    row->addLayout(words, 1);
    box->addLayout(row);
  }
  layout.addWidget(card, 1);
}

}  // namespace

QString status_text(std::string_view lang, std::string_view code) {
  const bool russian = lang == "ru";
  std::string_view fallback;
  for (const TextRow& row : STATUS) {
    if (row.key == code) return qt_text(russian ? row.ru : row.uk);
    if (row.key == "service_error") fallback = russian ? row.ru : row.uk;
  }
  return qt_text(fallback);
}

QString save_failure_text(std::string_view lang) {
  return lang == "uk" ? QStringLiteral("Не вдалося зберегти дані.") : QStringLiteral("Не удалось сохранить данные.");
}

bool valid_bot_name(std::string_view name) {
  if (name.size() < 5 || name.size() > 32) return false;
  for (const char c : name) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!allowed) return false;
  }
  return true;
}

void render_telegram(OrlimWindow& w, QVBoxLayout& layout, SwitchFactory make_switch) {
  w.telegram_state_label = nullptr;
  w.telegram_open_button = nullptr;
  w.telegram_notice_label = nullptr;
  layout.setSpacing(9);
  render_title(w, layout);
  add_store_notices(w, layout, {"telegram_local.dat"});
  render_status_card(w, layout, make_switch);
  render_tabs(w, layout);
  if (w.tg_tab == "tg_connect") {
    render_connect(w, layout);
  } else if (w.tg_tab == "tg_alerts") {
    render_alerts(w, layout, make_switch);
  } else {
    render_help(w, layout);
  }
  layout.addWidget(w.label(w.t("tg_local"), 8, QStringLiteral("#78969C"), false, true));
  refresh_status(w);
}

void refresh_status(OrlimWindow& w) {
  if (w.page != "telegram") return;
  const std::string user = w.telegram ? w.telegram->username() : std::string();
  const QString name = user.empty() ? QString() : QStringLiteral("@") + qt_text(user);
  QString line = status_text(w.lang, w.telegram ? w.telegram->status() : std::string("off"));
  if (!name.isEmpty()) line += QStringLiteral(" · ") + name;
  if (w.telegram_state_label) w.telegram_state_label->setText(line);
  if (w.telegram_open_button && w.tg_tab == "tg_connect") w.telegram_open_button->setEnabled(!name.isEmpty());
}

void set_tab(OrlimWindow& w, const std::string& value) {
  w.tg_tab = value;
  w.render();
}

bool save_form(OrlimWindow& w, std::optional<bool> enabled) {
  if (!w.telegram) return update_notice(w, false);
  try {
    core::Json value = stored(w);
    if (enabled != false) {
      value["token"] = core::json_str(w.tg_draft, "token");
      value["owner_id"] = core::json_str(w.tg_draft, "owner_id");
    }
    value["language"] = w.lang;
    if (enabled) value["enabled"] = *enabled;
    // A form with an empty field is refused with that field's refusal (the bot client checks only
    // forms that name something), never stored as "saved"; switching the bot off takes no form.
    if (enabled != false) {
      if (core::strip_py(core::json_str(value, "token")).empty()) throw telegram::TelegramError("token_format");
      if (core::strip_py(core::json_str(value, "owner_id")).empty()) throw telegram::TelegramError("id_format");
    }
    w.telegram->configure(value);
    w.sync_telegram_observation();
    w.tg_notice = w.t("tg_saved").toStdString();
  } catch (const telegram::TelegramError& error) {
    w.tg_notice = status_text(w.lang, error.code()).toStdString();
    return update_notice(w, false);
  } catch (const std::system_error&) {
    w.tg_notice = save_failure_text(w.lang).toStdString();
    return update_notice(w, false);
  } catch (const platform::PlatformError&) {
    w.tg_notice = save_failure_text(w.lang).toStdString();
    return update_notice(w, false);
  } catch (...) {
    // Not one the settings promise; still a save that did not happen.
    w.log_handler_failure("telegram save");
    w.tg_notice = save_failure_text(w.lang).toStdString();
    return update_notice(w, false);
  }
  return update_notice(w, true);
}

bool update_notice(OrlimWindow& w, bool result) {
  if (w.page == "telegram" && w.tg_tab == "tg_connect" && w.telegram_notice_label) {
    w.telegram_notice_label->setText(qt_text(w.tg_notice));
  }
  refresh_status(w);
  return result;
}

void set_alert(OrlimWindow& w, const std::string& kind, bool value) {
  if (!w.telegram) return;
  try {
    core::Json config = stored(w);
    config["alerts"][kind] = value;
    w.telegram->configure(config);
    w.sync_telegram_observation();
    return;
  } catch (const telegram::TelegramError&) {
  } catch (const std::system_error&) {
  } catch (const platform::PlatformError&) {
  } catch (...) {
    w.log_handler_failure("telegram alert save");
  }
  w.tg_notice = save_failure_text(w.lang).toStdString();
  w.render();
}

void open_bot(OrlimWindow& w) {
  if (!w.telegram) return;
  const std::string name = w.telegram->username();
  if (!valid_bot_name(name)) return;
  QDesktopServices::openUrl(
      QUrl(QStringLiteral("https://t.me/") + QString::fromLatin1(name.data(), qsizetype(name.size()))));
}

}  // namespace gui::telegram_page
