// The window's edits of the fishing and side-task preferences: one stored value, and the line
// length typed or stepped. None of them changes anything while a worker runs.
#include <algorithm>
#include <exception>

#include <QLineEdit>

#include "app/worker_control.h"
#include "core/errors.h"
#include "core/log.h"
#include "core/pynum.h"
#include "gui/line_length.h"
#include "gui/orlim_window.h"

namespace gui {

namespace {
constexpr double kShortestLength = 0.1;
}  // namespace

void OrlimWindow::save_logged(const char* what) {
  run_page_handler(what, [this] { save(); });
}

void OrlimWindow::set_pref(const std::string& key, const core::Json& value, bool rebuild) {
  if (worker->running()) return;
  prefs[key] = value;
  save_logged("set_pref");
  if (rebuild) render();
}

void OrlimWindow::save_length() {
  if (!length_entry) return;
  const std::optional<double> typed = parse_length(length_entry->text().toStdString());
  if (!typed) {
    length_entry->setText(QString::fromStdString(length_text(stored_length(prefs))));
    return;
  }
  prefs["length"] = *typed;
  save_logged("save_length");
}

void OrlimWindow::adjust_length(double delta) {
  if (worker->running()) return;
  prefs["length"] = std::max(kShortestLength, core::round_places(stored_length(prefs) + delta, 1));
  save_logged("adjust_length");
  render();
}

}  // namespace gui
