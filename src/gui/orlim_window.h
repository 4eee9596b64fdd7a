#pragma once
// The main window: a frameless 760 x 520 window that rebuilds its whole widget tree from its fields
// whenever something that shapes it changes. Pages and the window's handlers read and write the
// public fields below; everything runs on the GUI thread except `emit`.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "app/damaged_store.h"
#include "core/json.h"
#include "gui/gui_themes.h"
#include "gui/widget_kit.h"
#include "gui/window_prefs.h"
#include "gui/window_services.h"
#include "telegram/command_window.h"

class QDialog;
class QCloseEvent;
class QFrame;
class QLabel;
class QLineEdit;
class QMouseEvent;
class QPushButton;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace app {
class DesktopStats;
class HotkeyListener;
class WorkerControl;
}  // namespace app

namespace gui {

class Backdrop;
class Events;
class Switch;
class UpdateController;

class OrlimWindow : public QWidget, private telegram::CommandWindow {
  // Declared first, so destroyed last: the hotkey listener's thread reads it (the foreground
  // test) until the `listener` member below is destroyed and joins that thread.
  WindowServices services_;

 public:
  explicit OrlimWindow(WindowServices services);
  ~OrlimWindow() override;

  using QWidget::render;  // the rebuild below would hide the painting overloads

  // Services.
  QString t(std::string_view key) const;
  QString accent() const;
  const themes::Palette& pal() const { return themes::palette(theme_name(theme)); }
  void emit(const std::string& name, const core::Json& data = core::Json::object());
  void save();

  // Kit bound to the current accent.
  QLabel* label(const QString& text, int size = 12, const QString& color = QStringLiteral("#F4F7F9"), bool bold = false,
                bool wrap = false) const;
  // A failure of the click handler is logged and goes no further.
  QPushButton* button(kit::ButtonArgs args) const;
  QLabel* glyph_label(const QString& name, const QString& color = {}, int size = 22) const;
  QString stylesheet() const;
  void heading(QVBoxLayout& layout, const QString& title, const QString& subtitle, bool banner = false);

  // Rebuild and shell.
  void render();
  void navigate(const std::string& page_key);
  void set_language(const std::string& language);
  void set_theme(const std::string& theme_name);
  void set_topmost(bool checked, bool store = true);
  void begin_drag(QMouseEvent* event);
  void move_drag(QMouseEvent* event);

  // The periodic silent update check, and the request to install a downloaded update.
  void silent_update_check();
  void apply_update();

  // Runs a handler's work (a click, a switch, an event, a tick): a failure is logged to gui.log as
  // "<what> failed" and goes no further. The one runner of the window's handlers.
  void run_page_handler(const char* what, const std::function<void()>& work) const;
  // Statistics, trophies, trap and guide pages.
  void render_stats(QVBoxLayout& layout);
  void set_stats_tab(const std::string& value);
  void render_trophies(QVBoxLayout& layout);
  void render_trap(QVBoxLayout& layout);
  void render_guide(QVBoxLayout& layout);

  // Runs, events, the live tick and closing.
  core::Json configuration() const;
  void toggle();
  void start_if_requested();
  void on_event(const QString& name, const core::Json& data);
  void tick();
  void watch_stuck();
  // Replaces `hotkey` and the key list the hotkey listener polls; the one writer of both.
  void replace_hotkey(core::Json binding);
  // Records the open hotkey capture dialog (none: closed); the listener stays deaf while one is open.
  void set_capture(QWidget* dialog);
  // Whether this program's window or the game client is in front / the game client is.
  bool control_foreground() const;
  bool game_foreground() const;

  // Telegram: the owner's commands, the alert notices, the alert observation and the Telegram page.
  virtual void handle_command(const core::Json& data);  // "telegram_command" event data
  virtual void refresh_telegram_status();               // "telegram_status" event
  virtual void notify_telegram(const std::string& kind, const core::Json& part = core::Json(),
                               const core::Json& reason = core::Json());  // null = detail absent
  std::string telegram_item_name(const std::string& part) const;
  void sync_telegram_observation();
  // Logs the failure being handled (call inside a catch block).
  void log_handler_failure(const char* what) const;
  QPointer<QLabel> telegram_state_label;
  QPointer<QPushButton> telegram_open_button;
  QPointer<QLabel> telegram_notice_label;

 private:
  // What the owner's commands see of the window.
  std::string language() const override;
  bool is_closing() const override;
  std::string update_stage() const override;
  std::string run_state() const override;
  void set_run_state(const std::string& next) override;
  void set_want_running(bool wanted) override;
  bool worker_running() const override;
  void stop_worker(const std::string& source) override;
  core::Json counters(bool total) const override;
  core::Json trophy_list() const override;
  void count_fishing_time(bool counting) override;
  void request_start() override;
  std::string word(std::string_view key) const override;
  std::string item_name(const std::string& part) const override;
  telegram::BotClient* bot() const override;

 public:
  // Updates: checking, downloading and installing a newer build (src/gui/window_updates.cpp).
  virtual void on_update_event(const QString& name, const core::Json& data);  // the five update events
  virtual void finish_update();
  virtual void cancel_update();
  void update_action();      // settings page's update button
  void refresh_update_ui();  // settings page's update card
  void check_updates();
  void install_update();
  std::unique_ptr<UpdateController> update_controller;  // keeps the update state the window reads

  // Fishing and settings pages, preference edits and the hotkey capture dialog.
  // Stores one preference and saves, then rebuilds when `rebuild`; refused while a worker runs.
  void set_pref(const std::string& key, const core::Json& value, bool rebuild = true);
  // Takes the length typed into `length_entry`, or puts the stored one back when it is invalid.
  void save_length();
  // Steps the stored length by `delta`, never below 0.1; refused while a worker runs.
  void adjust_length(double delta);
  // A caption and a card added to `layout`; returns the card's row layout.
  QVBoxLayout* section(QVBoxLayout& layout, const QString& title);
  void setting_row(QVBoxLayout& layout, const QString& name, const QString& title, const QString& note,
                   QWidget* control);
  // A switch showing the boolean preference `key` that stores each toggle without a rebuild.
  Switch* pref_switch(const std::string& key, bool default_value = false, bool locked = true);
  // Runs the modal capture dialog; nothing while a worker runs or a dialog is open.
  void open_capture();
  // Makes `value` the hotkey, saves, closes `dialog` and rebuilds.
  void assign_hotkey(const core::Json& value, QDialog* dialog);

 private:
  void render_settings(QVBoxLayout& layout);
  // Saves the preferences; a failed write is logged and the values in memory stay.
  void save_logged(const char* what);

 public:
  // Fields, in the order construction sets them.
  core::Json prefs;
  std::string lang;
  core::Json theme;  // the stored value as it is: a name, or whatever else the store held
  std::string page = "main";
  std::string stats_tab = "session";
  std::string state = "ready";
  std::string phase = "unknown";
  bool stale = false;
  std::string error;
  bool want_running = false;
  QPointer<QWidget> capture;
  std::atomic<bool> closing{false};       // read by the hotkey listener's thread
  std::atomic<bool> capture_open{false};  // `capture` is set; read by the hotkey listener's thread
  // The key list of `hotkey` as the listener reads it: swapped whole under the lock, never changed.
  mutable std::mutex hotkey_keys_lock;
  std::shared_ptr<const std::vector<int>> hotkey_key_list;
  std::optional<QPoint> drag_offset;
  std::string equipment_message;
  double progress_at = 0.0;
  bool stuck_sent = false;
  // Stores found damaged and kept aside, taken from the register at every rebuild; each is noticed on
  // the page of its store (store_notices.h).
  std::vector<app::KeptStore> kept_stores;
  std::string tg_tab = "tg_connect";
  std::string tg_notice;
  core::Json hotkey;
  std::unique_ptr<app::DesktopStats> stats;
  Events* events = nullptr;
  std::unique_ptr<telegram::BotClient> telegram;
  core::Json tg_draft;
  std::unique_ptr<app::WorkerControl> worker;
  std::unique_ptr<app::HotkeyListener> listener;  // none without a key state
  QVBoxLayout* root_layout = nullptr;
  QTimer* timer = nullptr;
  QTimer* update_timer = nullptr;

  // The current tree (replaced by every render).
  QPointer<QFrame> frame;
  QPointer<Backdrop> canvas;
  QPointer<QFrame> header;
  QPointer<QWidget> body;

  // Live widgets of the page shown (emptied before every build).
  QPointer<QLabel> badge;
  QPointer<QLabel> hint;
  QPointer<QLabel> counts;
  QPointer<QLabel> length_note;
  QPointer<QLineEdit> length_entry;
  QPointer<QLabel> runtime_label;
  QPointer<QLabel> update_label;
  QPointer<QPushButton> update_button;
  QPointer<QScrollArea> settings_scroll;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  std::vector<int> hotkey_keys() const;
  void start_listener();
  void handle_worker_event(const core::Json& message);

  void render_header(QVBoxLayout& canvas_layout);
  void render_shell();
  void render_page(QVBoxLayout& content);
  void render_fishing(QVBoxLayout& layout);
};

}  // namespace gui
