#pragma once
// Finding the Telegram page's widgets in the window's current tree (frames of earlier builds wait
// for the event loop to delete them, so they are never searched).
#include <QAbstractButton>
#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include "gui/orlim_window.h"

namespace telegram_page_test {

inline void run_deferred_deletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

template <class Widget>
Widget* named(gui::OrlimWindow& window, const char* name) {
  return window.frame->findChild<Widget*>(QLatin1StringView(name));
}

inline QLineEdit* token_field(gui::OrlimWindow& window) { return named<QLineEdit>(window, "personalBotToken"); }
inline QLineEdit* owner_field(gui::OrlimWindow& window) { return named<QLineEdit>(window, "personalTelegramId"); }
inline QAbstractButton* bot_switch(gui::OrlimWindow& window) {
  return named<QAbstractButton>(window, "telegramEnabled");
}

inline QPushButton* button_with_text(gui::OrlimWindow& window, const QString& text) {
  for (QPushButton* button : window.frame->findChildren<QPushButton*>()) {
    if (button->text() == text) return button;
  }
  return nullptr;
}

// The eye beside the token field: the one button without a caption, 31 wide.
inline QPushButton* eye_button(gui::OrlimWindow& window) {
  for (QPushButton* button : window.frame->findChildren<QPushButton*>()) {
    if (button->text().isEmpty() && button->maximumWidth() == 31) return button;
  }
  return nullptr;
}

// The label showing `text` exactly, or null.
inline QLabel* label_with_text(gui::OrlimWindow& window, const QString& text) {
  for (QLabel* label : window.frame->findChildren<QLabel*>()) {
    if (label->text() == text) return label;
  }
  return nullptr;
}

// The alert card whose title is the text of `title_key`.
inline QFrame* alert_card(gui::OrlimWindow& window, const char* title_key) {
  QLabel* title = label_with_text(window, window.t(title_key));
  return title ? qobject_cast<QFrame*>(title->parentWidget()) : nullptr;
}

// The switch of an alert card.
inline QAbstractButton* card_switch(QFrame* card) {
  for (QAbstractButton* button : card->findChildren<QAbstractButton*>()) {
    if (button->isCheckable()) return button;
  }
  return nullptr;
}

}  // namespace telegram_page_test
