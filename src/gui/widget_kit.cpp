#include "gui/widget_kit.h"

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/backdrop.h"
#include "gui/orlim_icons.h"
#include "gui/window_style.h"

namespace gui::kit {

QLabel* label(const QString& text, int size, const QString& color, bool bold, bool wrap) {
  const int used = label_size(size);
  auto* made = new QLabel(text);
  QFont font(QStringLiteral("Inter"), used);
  font.setWeight(bold ? QFont::DemiBold : QFont::Normal);
  made->setFont(font);
  made->setStyleSheet(label_style(color, used, bold));
  made->setWordWrap(wrap);
  return made;
}

QPushButton* button(const ButtonArgs& args, const QString& accent) {
  auto* made = new QPushButton(args.text);
  made->setCursor(Qt::PointingHandCursor);
  made->setMinimumHeight(34);
  made->setProperty("kind", args.primary ? QStringLiteral("primary") : QStringLiteral("normal"));
  if (args.width != 0) made->setFixedWidth(args.width);
  if (!args.icon.isEmpty()) {
    made->setIcon(icons::icon(args.icon, args.primary ? QStringLiteral("#052014") : accent, 20));
    made->setIconSize(QSize(20, 20));
  }
  if (args.on_click) QObject::connect(made, &QPushButton::clicked, made, [fn = args.on_click] { fn(); });
  return made;
}

QLabel* glyph_label(const QString& name, const QString& accent, const QString& color, int size) {
  auto* made = new QLabel;
  made->setPixmap(icons::icon(name, color.isEmpty() ? accent : color, size).pixmap(QSize(size, size)));
  made->setFixedSize(size, size);
  return made;
}

QFrame* card() {
  auto* made = new QFrame;
  made->setObjectName(QStringLiteral("card"));
  return made;
}

QLabel* heading(QVBoxLayout& layout, const QString& title, const QString& subtitle, const Banner* banner) {
  QWidget* header = banner != nullptr ? new Backdrop(banner->picture) : new QWidget;
  header->setFixedHeight(76);
  auto* column = new QVBoxLayout(header);
  column->setContentsMargins(3, 4, 5, 8);
  column->setSpacing(5);
  auto* title_row = new QHBoxLayout;
  title_row->setSpacing(12);
  title_row->addWidget(label(title, 26, QStringLiteral("#F4F7F9"), true));
  QLabel* badge = nullptr;
  if (banner != nullptr) {
    badge = label(banner->state_text, 9, banner->accent, true);
    badge->setStyleSheet(QStringLiteral("color:%1;background:%2;border:1px solid %3;"
                                        "border-radius:5px;padding:4px 10px;")
                             .arg(banner->accent, banner->selected, QColor(banner->accent).darker(170).name()));
    title_row->addWidget(badge);
  }
  title_row->addStretch();
  column->addLayout(title_row);
  column->addWidget(label(subtitle, 10, QStringLiteral("#B0C2CB")));
  layout.addWidget(header);
  return badge;
}

}  // namespace gui::kit
