#include "gui/orlim_window.h"

#include <exception>

#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "app/desktop_stats.h"
#include "app/hotkey_listener.h"
#include "app/profile_store.h"
#include "app/worker_control.h"
#include "core/clock.h"
#include "core/errors.h"
#include "core/log.h"
#include "gui/backdrop.h"
#include "gui/events.h"
#include "gui/kept_scroll.h"
#include "gui/orlim_icons.h"
#include "gui/qt_text.h"
#include "gui/rod_page.h"
#include "gui/switch_button.h"
#include "gui/telegram_page.h"
#include "gui/update_controller.h"
#include "gui/window_constants.h"
#include "gui/window_front.h"
#include "gui/window_prefs.h"
#include "gui/window_style.h"
#include "gui/window_texts.h"
#include "telegram/bot_client.h"

namespace gui {

namespace {

QString art_file(const char* name) { return QString::fromStdString((ART() / name).string()); }

struct PageEntry {
  const char* key;
  const char* icon;
};
// Sidebar order; each page's text key is its own key.
constexpr PageEntry kPages[] = {{"main", "fish"},         {"rod", "rod"},          {"trap", "target"},
                                {"telegram", "telegram"}, {"settings", "sliders"}, {"stats", "chart"},
                                {"guide", "book"}};

struct LanguageEntry {
  const char* lang;
  const char* caption;
};
constexpr LanguageEntry kLanguages[] = {{"uk", "UA"}, {"ru", "RU"}};

QAbstractButton* make_switch(bool checked, const QString& accent) { return new Switch(checked, accent); }

}  // namespace

void OrlimWindow::run_page_handler(const char* what, const std::function<void()>& work) const {
  try {
    work();
  } catch (...) {
    log_handler_failure(what);
  }
}

OrlimWindow::OrlimWindow(WindowServices services) : services_(std::move(services)) {
  QFontDatabase::addApplicationFont(art_file("Inter.ttf"));
  prefs = app::load_profile();
  const WindowSettings settings = read_window_settings(prefs);
  lang = settings.lang;
  theme = settings.theme;
  progress_at = services_.clock->now();
  replace_hotkey(settings.hotkey);

  stats = std::make_unique<app::DesktopStats>(*services_.clock, *services_.wall);
  events = new Events(this);
  connect(events, qOverload<const QString&, const core::Json&>(&Events::event), this,
          [this](const QString& name, const core::Json& data) { on_event(name, data); });
  const EmitFn post = [this](const std::string& name, const core::Json& data) { emit(name, data); };
  if (services_.make_bot) telegram = services_.make_bot(post);
  const core::Json bot_settings = telegram ? telegram->config() : core::Json::object();
  tg_draft = core::Json{{"token", core::json_str(bot_settings, "token")},
                        {"owner_id", core::json_str(bot_settings, "owner_id")}};
  worker = services_.make_worker(post);
  update_controller = std::make_unique<UpdateController>(*this, services_);
  start_listener();

  setWindowTitle(QStringLiteral("QUORVA FISH • ") + QLatin1StringView(VERSION));
  setWindowIcon(QIcon(art_file("quorva_orlim.ico")));
  setWindowFlags(Qt::FramelessWindowHint | Qt::Window);
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(760, 520);
  root_layout = new QVBoxLayout(this);
  root_layout->setContentsMargins(0, 0, 0, 0);
  activate_on_click(*this, services_.desktop);

  render();
  set_topmost(core::json_is_true(prefs, "topmost"), false);

  timer = new QTimer(this);
  connect(timer, &QTimer::timeout, this, [this] { tick(); });
  timer->start(50);
  QTimer::singleShot(1500, this, [this] { silent_update_check(); });
  update_timer = new QTimer(this);
  connect(update_timer, &QTimer::timeout, this, [this] { silent_update_check(); });
  update_timer->start(1800000);
}

OrlimWindow::~OrlimWindow() = default;

QString OrlimWindow::t(std::string_view key) const { return TEXT().text(lang, key); }

QString OrlimWindow::accent() const { return qt_text(pal().accent()); }

void OrlimWindow::emit(const std::string& name, const core::Json& data) {
  Q_EMIT events->event(QString::fromStdString(name), data);
}

void OrlimWindow::save() {
  prefs["language"] = lang;
  prefs["theme"] = theme;
  prefs["hotkey"] = hotkey;
  app::save_profile(prefs);
}

QLabel* OrlimWindow::label(const QString& text, int size, const QString& color, bool bold, bool wrap) const {
  return kit::label(text, size, color, bold, wrap);
}

QPushButton* OrlimWindow::button(kit::ButtonArgs args) const {
  if (args.on_click) {
    args.on_click = [this, handler = std::move(args.on_click)] { run_page_handler("click", handler); };
  }
  return kit::button(args, accent());
}

QLabel* OrlimWindow::glyph_label(const QString& name, const QString& color, int size) const {
  return kit::glyph_label(name, accent(), color, size);
}

QString OrlimWindow::stylesheet() const { return gui::stylesheet(pal()); }

void OrlimWindow::heading(QVBoxLayout& layout, const QString& title, const QString& subtitle, bool banner) {
  if (!banner) {
    kit::heading(layout, title, subtitle);
    return;
  }
  const kit::Banner look{art_file("fishing_header.png"), t(state), accent(), qt_text(pal()["selected"])};
  badge = kit::heading(layout, title, subtitle, &look);
}

void OrlimWindow::render() {
  // A rebuild of the same page keeps where the user had scrolled it.
  const bool same_page = frame && frame->property("page").toString() == QString::fromStdString(page);
  const int kept_scroll = same_page ? scroll_position(*frame) : 0;
  if (frame) {
    frame->hide();
    root_layout->removeWidget(frame);
    frame->deleteLater();
  }
  for (app::KeptStore& kept : app::take_kept_stores()) kept_stores.push_back(std::move(kept));
  badge = nullptr;
  hint = nullptr;
  counts = nullptr;
  length_note = nullptr;
  length_entry = nullptr;
  runtime_label = nullptr;
  update_label = nullptr;
  update_button = nullptr;
  settings_scroll = nullptr;

  // Setting the sheet restyles every widget of the window, the page about to go included: skip it
  // while the theme keeps the sheet as it is.
  if (const QString sheet = stylesheet(); sheet != styleSheet()) setStyleSheet(sheet);
  frame = new QFrame;
  frame->setObjectName(QStringLiteral("window"));
  root_layout->addWidget(frame);
  auto* frame_layout = new QVBoxLayout(frame);
  frame_layout->setContentsMargins(1, 1, 1, 1);
  frame_layout->setSpacing(0);

  canvas = new Backdrop({}, nullptr, false);
  canvas->set_bg(qt_text(pal()["bg"]));
  frame_layout->addWidget(canvas);
  auto* canvas_layout = new QVBoxLayout(canvas);
  canvas_layout->setContentsMargins(0, 0, 0, 0);
  canvas_layout->setSpacing(0);

  render_header(*canvas_layout);
  body = new QWidget;
  canvas_layout->addWidget(body, 1);
  render_shell();
  frame->setProperty("page", QString::fromStdString(page));
  restore_scroll_position(*frame, kept_scroll);
}

void OrlimWindow::render_header(QVBoxLayout& canvas_layout) {
  header = new QFrame;
  header->setObjectName(QStringLiteral("header"));
  header->setFixedHeight(78);
  canvas_layout.addWidget(header);
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(24, 12, 22, 10);
  row->setSpacing(12);

  auto* mark = new QLabel;
  mark->setPixmap(icons::brand(36));
  row->addWidget(mark);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(2);
  titles->addWidget(label(QStringLiteral("QUORVA  <span style=\"color:") + accent() + QStringLiteral("\">FISH</span>"),
                          22, QStringLiteral("#F4F7F9"), true));
  titles->addWidget(label(t("tagline"), 8, QStringLiteral("#A3B8C7")));
  row->addLayout(titles);
  row->addStretch();

  for (const LanguageEntry& entry : kLanguages) {
    const std::string target = entry.lang;
    QPushButton* choice =
        button({QLatin1StringView(entry.caption), [this, target] { set_language(target); }, {}, false, 42});
    choice->setMinimumHeight(29);
    choice->setProperty("kind", lang == target ? QStringLiteral("selected") : QStringLiteral("chrome"));
    row->addWidget(choice);
  }
  row->addSpacing(14);
  if (update_controller->state().ready) {
    QPushButton* install = button({t("install_now"), [this] { apply_update(); }, QStringLiteral("download"), false, 0});
    install->setProperty("kind", QStringLiteral("primary"));
    install->setMinimumHeight(29);
    row->addWidget(install);
  }
  const auto window_button = [this, row](const char* icon_name, std::function<void()> action) {
    QPushButton* made = button({{}, std::move(action), {}, false, 26});
    made->setProperty("kind", QStringLiteral("chrome"));
    made->setIcon(icons::icon(QLatin1StringView(icon_name), QStringLiteral("#ABC0CA"), 18));
    row->addWidget(made);
  };
  window_button("minus", [this] { showMinimized(); });
  window_button("close", [this] { close(); });
  header->installEventFilter(this);
}

void OrlimWindow::render_shell() {
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  auto* sidebar = new Backdrop(art_file("activation_lake.png"));
  sidebar->set_tint(qt_text(pal()["nav_to"]));
  sidebar->setFixedWidth(148);
  row->addWidget(sidebar);
  auto* entries = new QVBoxLayout(sidebar);
  entries->setContentsMargins(0, 12, 0, 12);
  entries->setSpacing(1);
  for (const PageEntry& entry : kPages) {
    const std::string key = entry.key;
    QPushButton* nav = button({t(key), [this, key] { navigate(key); }, QLatin1StringView(entry.icon), false, 0});
    nav->setProperty("kind", page == key ? QStringLiteral("nav_active") : QStringLiteral("nav"));
    nav->setMinimumHeight(45);
    entries->addWidget(nav);
  }
  entries->addStretch();
  QLabel* version = label(QStringLiteral("v") + QLatin1StringView(VERSION), 8, QStringLiteral("#78929E"));
  version->setContentsMargins(18, 12, 0, 0);
  entries->addWidget(version);

  auto* content = new QWidget;
  row->addWidget(content, 1);
  auto* content_layout = new QVBoxLayout(content);
  content_layout->setContentsMargins(20, 12, 20, 16);
  content_layout->setSpacing(12);
  render_page(*content_layout);
  tick();
}

void OrlimWindow::render_page(QVBoxLayout& content) {
  if (page == "main") return render_fishing(content);
  if (page == "settings") return render_settings(content);
  if (page == "stats") return render_stats(content);
  if (page == "rod") return rod_page::render_rod(*this, content);
  if (page == "trap") return render_trap(content);
  if (page == "telegram") return telegram_page::render_telegram(*this, content, make_switch);
  render_guide(content);
}

void OrlimWindow::navigate(const std::string& page_key) {
  page = page_key;
  render();
}

void OrlimWindow::set_language(const std::string& language) {
  lang = language;
  run_page_handler("set_language", [this] { save(); });
  run_page_handler("set_language", [this] {
    if (!telegram) return;
    core::Json settings = telegram->config();
    settings["language"] = lang;
    telegram->configure(settings);
  });
  render();
}

void OrlimWindow::set_theme(const std::string& theme_name) {
  theme = theme_name;
  run_page_handler("set_theme", [this] { save(); });
  render();
}

void OrlimWindow::set_topmost(bool checked, bool store) {
  setWindowFlag(Qt::WindowStaysOnTopHint, checked);
  if (!store) return;
  prefs["topmost"] = checked;
  run_page_handler("set_topmost", [this] { save(); });
  show();  // a change of flags hides a shown window
}

void OrlimWindow::begin_drag(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  drag_offset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void OrlimWindow::move_drag(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton) || !drag_offset) return;
  move(event->globalPosition().toPoint() - *drag_offset);
}

bool OrlimWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == header) {
    if (event->type() == QEvent::MouseButtonPress) begin_drag(static_cast<QMouseEvent*>(event));
    if (event->type() == QEvent::MouseMove) move_drag(static_cast<QMouseEvent*>(event));
  }
  return false;  // the header's buttons keep their own clicks
}

}  // namespace gui
