// The settings page: the start/stop hotkey and always on top, the side-task switches, the colour
// theme and language, and the update card.
#include <string>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "app/worker_control.h"
#include "gui/orlim_window.h"
#include "gui/page_parts.h"
#include "gui/qt_text.h"
#include "gui/switch_button.h"
#include "gui/theme_swatch.h"
#include "gui/update_controller.h"

namespace gui {

namespace {

const QString kRowTitleColour = QStringLiteral("#C9D6DD");

struct AutomationRow {
  const char* icon;
  const char* title;
  const char* note;
  const char* key;
  bool default_value;
};
constexpr AutomationRow kAutomation[] = {
    {"close", "decline", "decline_note", "auto_decline", true},
    {"warning", "scene", "scene_note", "scene_guard", true},
    {"fish", "bag", "bag_note", "bag_transfer", false},
    {"check", "needs", "needs_note", "auto_needs", false},
};

}  // namespace

void OrlimWindow::render_settings(QVBoxLayout& layout) {
  layout.setSpacing(8);
  heading(layout, t("settings"), t("settings_sub"));
  layout.itemAt(0)->widget()->setFixedHeight(60);

  auto* body_widget = new QWidget;
  auto* cards = new QVBoxLayout(body_widget);
  cards->setContentsMargins(0, 0, 8, 4);
  cards->setSpacing(6);

  QVBoxLayout* control = section(*cards, t("control"));
  // Opening the dialog waits for the click to finish: a rebuild during its modal run deletes the button.
  QPushButton* bind = button({QString::fromStdString(core::json_str(hotkey, "label")),
                              [this] { QTimer::singleShot(0, this, [this] { open_capture(); }); },
                              {},
                              false,
                              0});
  bind->setMinimumWidth(100);
  bind->setEnabled(!worker->running());
  setting_row(*control, QStringLiteral("sliders"), t("bind"), t("bind_note"), bind);
  auto* pin = new Switch(core::json_is_true(prefs, "topmost"), accent());
  connect(pin, &Switch::toggled, this, [this](bool checked) { set_topmost(checked); });
  setting_row(*control, QStringLiteral("pin"), t("pin"), t("pin_note"), pin);

  QVBoxLayout* automation = section(*cards, t("automation"));
  for (const AutomationRow& row : kAutomation) {
    setting_row(*automation, QLatin1StringView(row.icon), t(row.title), t(row.note),
                pref_switch(row.key, row.default_value));
  }

  QVBoxLayout* appearance = section(*cards, t("appearance"));
  auto* swatches = new QHBoxLayout;
  swatches->setSpacing(4);
  swatches->addWidget(label(t("theme"), 10, kRowTitleColour));
  swatches->addStretch();
  for (std::string_view name : themes::ORDER) {
    auto* swatch = new ThemeSwatch(themes::palette(name), name == theme_name(theme), qt_text(themes::display_name(lang, name)));
    const std::string chosen(name);
    connect(swatch, &ThemeSwatch::clicked, this, [this, chosen] { set_theme(chosen); });
    swatches->addWidget(swatch);
  }
  appearance->addLayout(swatches);
  appearance->addWidget(label(qt_text(themes::display_name(lang, theme_name(theme))), 9, accent(), true), 0, Qt::AlignRight);
  auto* languages = new QHBoxLayout;
  languages->addWidget(label(t("language"), 10, kRowTitleColour));
  languages->addStretch();
  for (const auto& [code, text] : {std::pair{"uk", "ukrainian"}, std::pair{"ru", "russian"}}) {
    const std::string chosen = code;
    QPushButton* made = button({t(text), [this, chosen] { set_language(chosen); }, {}, false, 0});
    made->setProperty("kind", lang == chosen ? QStringLiteral("selected") : QStringLiteral("normal"));
    made->setMinimumHeight(29);
    languages->addWidget(made);
  }
  appearance->addLayout(languages);

  QVBoxLayout* updates = section(*cards, t("updates"));
  updates->addWidget(label(t("auto_updates"), 9, qt_text(pal()["muted"]), false, true));
  update_label = label({}, 9, kRowTitleColour, false, true);
  update_label->hide();
  updates->addWidget(update_label);
  const bool ready = update_controller->state().ready.has_value();
  update_button = button(
      {t(ready ? "install_now" : "check_updates"), [this] { update_action(); }, QStringLiteral("download"), ready});
  update_button->setMinimumHeight(32);
  updates->addWidget(update_button);

  cards->addStretch();
  QScrollArea* scroll = scroll_page(body_widget);
  layout.addWidget(scroll, 1);
  settings_scroll = scroll;
  refresh_update_ui();
}

}  // namespace gui
