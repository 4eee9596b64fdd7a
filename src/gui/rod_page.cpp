#include "gui/rod_page.h"

#include <exception>
#include <functional>

#include <QDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include "app/worker_control.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/log.h"
#include "core/text.h"
#include "gui/equipment_picker.h"
#include "gui/modal_slot.h"
#include "gui/orlim_window.h"
#include "gui/page_parts.h"
#include "gui/qt_text.h"
#include "gui/switch_button.h"

namespace gui {

namespace rod_page {

namespace {

constexpr char kProfileKey[] = "rod_profile";
constexpr int kBaitTitleWidth = 390;
constexpr int kPartTitleWidth = 190;

bool worker_runs(const OrlimWindow& window) { return window.worker && window.worker->running(); }

core::Json stored_profile(const OrlimWindow& window) {
  const core::Json* stored = core::json_find(window.prefs, kProfileKey);
  return stored != nullptr ? *stored : core::Json();
}

void store_profile(OrlimWindow& window, core::Json profile) {
  window.prefs[kProfileKey] = std::move(profile);
  window.save();
}

// Runs `work` after the current event has been handled, so that no button's click handler is on
// the stack when a modal run rebuilds the window and deletes that button.
void later(OrlimWindow& window, const char* what, std::function<void()> work) {
  QTimer::singleShot(0, &window, [&window, what, work = std::move(work)] { window.run_page_handler(what, work); });
}

Switch* toggle(OrlimWindow& window, bool checked, const QString& name, bool busy, const char* what,
               std::function<void(bool)> store) {
  auto* made = new Switch(checked, window.accent());
  made->setObjectName(name);
  made->setEnabled(!busy);
  QObject::connect(made, &QAbstractButton::toggled, made, [&window, what, store = std::move(store)](bool on) {
    window.run_page_handler(what, [&store, on] { store(on); });
  });
  return made;
}

// A card row of an icon, a title over a note, and a switch.
QFrame* switch_card(OrlimWindow& window, const QString& icon, int icon_size, const QString& title, const QString& note,
                    Switch* control) {
  QFrame* card = kit::card();
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(13, 8, 12, 8);
  row->setSpacing(12);
  row->addWidget(window.glyph_label(icon, {}, icon_size));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(window.label(title, 11, QStringLiteral("#F4F7F9"), true));
  texts->addWidget(window.label(note, 8, QStringLiteral("#8CA8B0")));
  row->addLayout(texts, 1);
  row->addWidget(control);
  return card;
}

// A tooltip that shows `text` as it is: text that looks like markup goes in escaped.
QString plain_tooltip(const QString& text) {
  if (!Qt::mightBeRichText(text)) return text;
  return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

QLabel* passing_clicks(QLabel* label) {
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

QPushButton* item_button(OrlimWindow& window, tasks::Part part, const tasks::RodProfile& rod, bool busy) {
  const bool bait = part == tasks::Part::bait;
  const bool any_bait = bait && rod.bait_any;
  const std::string name = rod.item(part);
  QPushButton* made = window.button({{},
                                     [&window, part, name] {
                                       later(window, "choose_equipment", [&window, part, name] {
                                         equipment_picker::choose_equipment(window, part, name);
                                       });
                                     },
                                     {},
                                     false,
                                     0});
  made->setObjectName(QStringLiteral("choose_") + qt_text(tasks::part_name(part)));
  made->setMinimumHeight(29);
  made->setMaximumHeight(31);
  made->setStyleSheet(QStringLiteral("padding:0px;border-radius:6px;"));
  made->setToolTip(plain_tooltip(qt_text(name)));
  made->setEnabled(!busy && !any_bait);

  auto* row = new QHBoxLayout(made);
  row->setContentsMargins(9, 3, 8, 3);
  row->setSpacing(4);
  QLabel* title = window.label({}, 10, QStringLiteral("#DCEBEF"));
  title->setTextFormat(Qt::PlainText);  // a name is never markup
  title->ensurePolished();              // the label draws with its sheet's pixel size
  const QString full = any_bait ? window.t("bait_any") : equipment_picker::caption(qt_text(name));
  title->setText(
      QFontMetrics(title->font()).elidedText(full, Qt::ElideRight, bait ? kBaitTitleWidth : kPartTitleWidth));
  row->addWidget(passing_clicks(title), 1);
  row->addWidget(passing_clicks(window.glyph_label(QStringLiteral("chevron"), QStringLiteral("#6F979C"), 15)));
  return made;
}

QPushButton* bait_mode_button(OrlimWindow& window, const QString& text, bool stands_for, bool current, bool busy) {
  QPushButton* made =
      window.button({text, [&window, stands_for] { set_value(window, "bait_any", stands_for); }, {}, false, 0});
  made->setFixedHeight(25);
  made->setStyleSheet(QStringLiteral("padding:3px 8px;font-size:10px;border-radius:5px;"));
  made->setProperty("kind", current == stands_for ? QStringLiteral("selected") : QStringLiteral("normal"));
  made->setEnabled(!busy);
  return made;
}

QFrame* part_card(OrlimWindow& window, tasks::Part part, const tasks::RodProfile& rod, bool busy) {
  const bool russian = window.lang == "ru";
  QFrame* card = kit::card();
  card->setMinimumHeight(76);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(11, 7, 11, 8);
  column->setSpacing(4);

  auto* top = new QHBoxLayout;
  top->setSpacing(7);
  top->addWidget(window.glyph_label(equipment_picker::glyph(part), {}, 18));
  top->addWidget(window.label(qt_text(tasks::part_label(russian ? "ru" : "uk", part).value_or("")), 10,
                              QStringLiteral("#F4F7F9"), true));
  top->addStretch();
  if (part == tasks::Part::bait) {
    top->addWidget(bait_mode_button(window, russian ? QStringLiteral("Конкретная") : QStringLiteral("Конкретна"), false,
                                    rod.bait_any, busy));
    top->addWidget(bait_mode_button(window, russian ? QStringLiteral("Любая") : QStringLiteral("Будь-яка"), true,
                                    rod.bait_any, busy));
  }
  Switch* replace = toggle(window, rod.may_replace(part), QStringLiteral("replace_") + qt_text(tasks::part_name(part)),
                           busy, "set_part", [&window, part](bool on) { set_part(window, part, on); });
  replace->setToolTip(QStringLiteral("Разрешить замену / Дозволити заміну"));
  top->addWidget(replace);
  column->addLayout(top);
  column->addWidget(item_button(window, part, rod, busy));
  return card;
}

void add_heading(OrlimWindow& window, QVBoxLayout& layout) {
  auto* row = new QHBoxLayout;
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  titles->addWidget(window.label(window.t("rod"), 24, QStringLiteral("#F4F7F9"), true));
  titles->addWidget(window.label(window.t("rod_sub"), 9, QStringLiteral("#8DA7B2")));
  row->addLayout(titles, 1);
  QPushButton* help =
      window.button({{},
                     [&window] { later(window, "show_rod_help", [&window] { show_rod_help(window); }); },
                     QStringLiteral("info"),
                     false,
                     28});
  help->setProperty("kind", QStringLiteral("chrome"));
  help->setToolTip(QStringLiteral("Як це працює / Как это работает"));
  row->addWidget(help);
  layout.addLayout(row);
}

}  // namespace

void render_rod(OrlimWindow& window, QVBoxLayout& layout) {
  const tasks::RodProfile rod = tasks::profile(stored_profile(window));
  const bool busy = worker_runs(window);
  layout.setSpacing(9);
  add_heading(window, layout);

  auto* body = new QWidget;
  auto* content = new QVBoxLayout(body);
  content->setContentsMargins(0, 1, 3, 1);
  content->setSpacing(9);

  const bool russian = window.lang == "ru";
  content->addWidget(switch_card(
      window, QStringLiteral("rod"), 27, window.t("auto_replace"),
      russian ? QStringLiteral("После обрыва — из твоих запасов") : QStringLiteral("Після обриву — з твоїх запасів"),
      toggle(window, rod.enabled, QStringLiteral("rodAutoReplace"), busy, "set_value",
             [&window](bool on) { set_value(window, "enabled", on); })));
  content->addWidget(switch_card(window, QStringLiteral("refresh"), 22, window.t("fallback_any"),
                                 window.t("fallback_note"),
                                 toggle(window, rod.fallback_any, QStringLiteral("rodFallbackAny"), busy, "set_value",
                                        [&window](bool on) { set_value(window, "fallback_any", on, false); })));

  auto* grid = new QGridLayout;
  grid->setSpacing(9);
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  for (std::size_t index = 0; index < tasks::PARTS.size(); ++index) {
    const tasks::Part part = tasks::PARTS[index];
    QFrame* card = part_card(window, part, rod, busy);
    if (part == tasks::Part::bait) {
      grid->addWidget(card, 2, 0, 1, 2);
    } else {
      grid->addWidget(card, int(index / 2), int(index % 2));
    }
  }
  content->addLayout(grid);

  auto* footer = new QHBoxLayout;
  footer->setSpacing(6);
  footer->addWidget(window.glyph_label(QStringLiteral("shield"), QStringLiteral("#75968C"), 14));
  footer->addWidget(
      window.label(window.t("replace_note") + QStringLiteral(" · Без покупок"), 8, QStringLiteral("#78969C")), 1);
  content->addLayout(footer);

  if (!window.equipment_message.empty()) {
    QLabel* notice = window.label(qt_text(window.equipment_message), 10, QStringLiteral("#F4B19E"), false, true);
    notice->setTextFormat(Qt::PlainText);  // may carry a bare code from the worker
    content->addWidget(notice);
  }
  content->addStretch();
  QScrollArea* scroll = scroll_page(body);
  layout.addWidget(scroll, 1);
}

void set_value(OrlimWindow& window, std::string_view key, const core::Json& value, bool render) {
  if (worker_runs(window)) return;
  core::Json profile = tasks::profile(stored_profile(window)).to_json();
  if (value.is_string()) {
    const std::size_t length = core::cp_length(value.get_ref<const std::string&>());
    if (length < 1 || length > std::size_t(equipment_picker::kMaxNameLength)) return;
  }
  profile[std::string(key)] = value;
  store_profile(window, std::move(profile));
  if (render) window.render();
}

void set_part(OrlimWindow& window, tasks::Part part, bool enabled) {
  if (worker_runs(window)) return;
  core::Json profile = tasks::profile(stored_profile(window)).to_json();
  profile["replace"][std::string(tasks::part_name(part))] = enabled;
  store_profile(window, std::move(profile));
}

void show_rod_help(OrlimWindow& window) {
  auto* dialog = new QDialog(&window, Qt::Dialog | Qt::FramelessWindowHint);
  dialog->setFixedSize(430, 300);
  dialog->setStyleSheet(window.stylesheet() +
                        QStringLiteral("QDialog{background:#08161B;border:1px solid #2C494B;border-radius:14px;}"));
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(23, 20, 23, 20);
  column->setSpacing(15);
  column->addWidget(window.label(window.t("rod"), 22, QStringLiteral("#F4F7F9"), true));
  for (const char* key : {"rod_note", "rod_flow", "rod_stock"}) {
    const QString colour = std::string_view(key) == "rod_flow" ? window.accent() : QStringLiteral("#A9BFC6");
    column->addWidget(window.label(window.t(key), 10, colour, false, true));
  }
  column->addWidget(window.button({window.t("close"), [dialog] { dialog->accept(); }, {}, false, 0}));
  run_in_modal_slot(window, *dialog);
}

}  // namespace rod_page
}  // namespace gui
