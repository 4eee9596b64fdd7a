#pragma once
// Helpers of the rod page tests: a modal run of the window driven from a zero-time timer, which
// waits for a dialog in the window's modal slot, hands it to the test and closes it should the test
// leave it open; and typing of any text as key events.
#include <functional>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QTimer>

#include "gui/orlim_window.h"

namespace test_support {

// Runs `open` (which may block in the modal run) and returns whether a modal run met the driver;
// `inside` gets the dialog while it runs. A run that does not start within 50 timer rounds counts
// as refused.
inline bool drive_modal(gui::OrlimWindow& window, const std::function<void()>& open,
                        const std::function<void(QDialog&)>& inside) {
  bool met = false;
  int rounds = 0;
  QTimer poll;
  poll.setInterval(0);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = dynamic_cast<QDialog*>(window.capture.data());
    if (dialog == nullptr || !dialog->isVisible()) {
      if (++rounds > 50) poll.stop();
      return;
    }
    poll.stop();
    met = true;
    inside(*dialog);
    if (dialog->isVisible()) {
      ADD_FAILURE() << "the dialog was left open";
      dialog->reject();
    }
  });
  poll.start();
  open();
  while (poll.isActive()) QCoreApplication::processEvents();
  return met;
}

// Types `text` into `widget` as key events, one per code point (QTest's own typing knows Latin-1 only).
inline void type_text(QWidget* widget, const QString& text) {
  for (char32_t code_point : text.toUcs4()) {
    const QString one = QString::fromUcs4(&code_point, 1);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, one);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, one);
    QCoreApplication::sendEvent(widget, &release);
  }
}

inline void run_deferred_deletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace test_support
