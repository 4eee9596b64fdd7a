#include "gui/page_parts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace gui {

QScrollArea* scroll_page(QWidget* body) {
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setObjectName(QStringLiteral("scrollViewport"));
  body->setObjectName(QStringLiteral("scrollBody"));
  scroll->setWidget(body);
  return scroll;
}

QScrollArea* scroll_page(QVBoxLayout*& column, int bottom) {
  auto* content = new QWidget;
  column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 8, bottom);
  column->setSpacing(7);
  return scroll_page(content);
}

QFrame* tip_frame(QLabel* icon, QLabel* text) {
  auto* tip = new QFrame;
  tip->setObjectName(QStringLiteral("hint"));
  auto* row = new QHBoxLayout(tip);
  row->setContentsMargins(12, 8, 12, 8);
  row->setSpacing(9);
  row->addWidget(icon, 0, Qt::AlignTop);
  text->setMinimumWidth(0);
  row->addWidget(text, 1);
  return tip;
}

}  // namespace gui
