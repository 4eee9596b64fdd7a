// The 50 ms tick: keeps the live labels of the shown page current without a rebuild, and watches
// for a run that stopped making progress. A label is written only when what it shows changes, so
// an idle window's tick costs no layout and no repaint.
#include <cmath>

#include <QLabel>

#include "app/desktop_stats.h"
#include "app/python_text.h"
#include "app/worker_control.h"
#include "core/clock.h"
#include "gui/orlim_window.h"
#include "gui/running_time.h"
#include "gui/store_notices.h"

namespace gui {

namespace {

// Seconds without progress after which one stall notice goes out.
constexpr double kStuckSeconds = 240.0;

QString counter(const core::Json& values, std::string_view key) {
  const core::Json* found = core::json_find(values, key);
  return QString::fromStdString(found != nullptr ? app::python_str(*found) : "0");
}

// Writes `text` into `label` only when it differs from what the label shows.
void show_text(QLabel& label, const QString& text) {
  if (label.text() != text) label.setText(text);
}

}  // namespace

void OrlimWindow::tick() {
  if (closing) return;
  run_page_handler("tick", [this] {
    if (page == "main") {
      if (badge) show_text(*badge, t(state));
      if (counts) {
        const core::Json values = stats->values(false);
        show_text(*counts, t("attempts") + QLatin1Char(' ') + counter(values, "attempts") + QStringLiteral(" · ") +
                               t("caught") + QLatin1Char(' ') + counter(values, "caught"));
      }
      if (hint) {
        std::string key = phase;
        if (state == "ready") {
          key = "idle";
        } else if (state == "waiting") {
          key = "waiting_hint";
        } else if (state == "paused") {
          key = "paused_hint";
        } else if (stale) {
          key = "stale";
        } else if (phase == "cast") {
          key = "cast_phase";
        }
        QString text = t(key);
        if (error == "engine_error" || error == "equipment_error") {
          text = t(error);
        } else if (phase == "needs_work" || (state == "paused" && !equipment_message.empty())) {
          text = QString::fromStdString(equipment_message);
        }
        // While idle, a preferences file kept aside is told here (the language and theme depend on it).
        const QString kept = key == "idle" && error.empty() ? store_notices(*this, {"preferences.dat"}) : QString();
        if (!kept.isEmpty()) text = kept;
        // setWordWrap lays the label out again even when the value stays.
        if (hint->wordWrap() != !kept.isEmpty()) hint->setWordWrap(!kept.isEmpty());
        if (hint->textFormat() != Qt::PlainText) hint->setTextFormat(Qt::PlainText);  // the side-task note comes from the worker
        show_text(*hint, text);
      }
    }
    watch_stuck();
    if (page == "stats" && stats_tab != "trophies" && runtime_label) {
      const core::Json values = stats->values(stats_tab == "total");
      show_text(*runtime_label, QString::fromStdString(format_running_time(core::json_num(values, "seconds", 0.0))));
    }
  });
}

void OrlimWindow::watch_stuck() {
  if ((state != "active" && state != "waiting") || !worker->running() || stuck_sent) return;
  const double idle = services_.clock->now() - progress_at;
  if (idle < kStuckSeconds) return;
  stuck_sent = true;
  notify_telegram("stuck", static_cast<long long>(std::floor(idle / 60.0)));
}

}  // namespace gui
