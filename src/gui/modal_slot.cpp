#include "gui/modal_slot.h"

#include <QDialog>
#include <QPointer>

#include "gui/orlim_window.h"

namespace gui {

void run_modal(QDialog& dialog) {
  dialog.setWindowModality(Qt::WindowModal);
  dialog.exec();
}

void run_in_modal_slot(OrlimWindow& window, QDialog& dialog) {
  struct Release {
    OrlimWindow& window;
    QPointer<QDialog> dialog;
    ~Release() {
      window.set_capture(nullptr);
      if (dialog) dialog->deleteLater();
    }
  } release{window, &dialog};
  window.set_capture(&dialog);
  run_modal(dialog);
}

}  // namespace gui
