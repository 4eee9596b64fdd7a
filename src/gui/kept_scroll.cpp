#include "gui/kept_scroll.h"

#include <memory>

#include <QScrollArea>
#include <QScrollBar>

namespace gui {

int scroll_position(const QWidget& tree) {
  const auto* area = tree.findChild<QScrollArea*>();
  return area != nullptr ? area->verticalScrollBar()->value() : 0;
}

void restore_scroll_position(QWidget& tree, int position) {
  auto* area = tree.findChild<QScrollArea*>();
  if (area == nullptr || position <= 0) return;
  QScrollBar* bar = area->verticalScrollBar();
  if (bar->maximum() >= position) {
    bar->setValue(position);
    return;
  }
  auto waiting = std::make_shared<QMetaObject::Connection>();
  *waiting = QObject::connect(bar, &QScrollBar::rangeChanged, bar, [bar, position, waiting](int, int maximum) {
    if (maximum < position) return;
    QObject::disconnect(*waiting);
    bar->setValue(position);
  });
}

}  // namespace gui
