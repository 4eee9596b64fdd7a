// Closing the window in order: never while a worker still runs. The worker is asked to stop and
// the close is asked again every 100 ms until it has exited; then the hotkey listener ends, the
// preferences are saved and the window goes.
#include <QCloseEvent>
#include <QTimer>

#include "app/desktop_stats.h"
#include "app/hotkey_listener.h"
#include "app/worker_control.h"
#include "gui/orlim_window.h"
#include "telegram/bot_client.h"

namespace gui {

namespace {

constexpr int kCloseRetryMs = 100;

}  // namespace

void OrlimWindow::closeEvent(QCloseEvent* event) {
  want_running = false;
  closing = true;
  cancel_update();
  if (telegram) run_page_handler("telegram close", [this] { telegram->close(); });
  if (worker->running()) {
    worker->stop("gui_close");
    run_page_handler("statistics", [this] { stats->active(false); });
    event->ignore();
    QTimer::singleShot(kCloseRetryMs, this, [this] { close(); });
    return;
  }
  if (listener) listener->close();
  run_page_handler("statistics", [this] { stats->active(false); });
  run_page_handler("save", [this] { save(); });
  event->accept();
}

}  // namespace gui
