#pragma once
// Finding the widgets of the window's current tree by what they show. Frames of earlier builds
// wait for the event loop to delete them, so only the current frame is searched.
#include <QFrame>
#include <QLabel>
#include <QList>
#include <QPushButton>

#include "gui/orlim_window.h"
#include "gui/switch_button.h"

namespace gui::probe {

inline QPushButton* button_with_text(QWidget& root, const QString& text) {
  for (QPushButton* button : root.findChildren<QPushButton*>()) {
    if (button->text() == text) return button;
  }
  return nullptr;
}

inline QPushButton* button_with_text(OrlimWindow& window, const QString& text) {
  return button_with_text(*window.frame, text);
}

inline QLabel* label_with_text(OrlimWindow& window, const QString& text) {
  for (QLabel* label : window.frame->findChildren<QLabel*>()) {
    if (label->text() == text) return label;
  }
  return nullptr;
}

// The page's switches in the order the page makes them (Switch has no meta-object of its own, so
// findChildren would give every button).
inline QList<Switch*> switches(OrlimWindow& window) {
  QList<Switch*> found;
  for (QAbstractButton* button : window.frame->findChildren<QAbstractButton*>()) {
    if (auto* made = dynamic_cast<Switch*>(button)) found << made;
  }
  return found;
}

inline QString kind_of(QPushButton* button) {
  return button != nullptr ? button->property("kind").toString() : QStringLiteral("missing");
}

}  // namespace gui::probe
