#include "gui/modal_slot.h"

#include <QDialog>
#include <QPointer>

#include "gui/orlim_window.h"

namespace gui {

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
  dialog.exec();
}

}  // namespace gui
