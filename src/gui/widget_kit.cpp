#include "gui/widget_kit.h"

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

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

QPushButton* button(const ButtonSpec& spec, const QString& accent) {
  auto* made = new QPushButton(spec.text);
  made->setCursor(Qt::PointingHandCursor);
  made->setMinimumHeight(34);
  made->setProperty("kind", spec.primary ? QStringLiteral("primary") : QStringLiteral("normal"));
  if (spec.width != 0) made->setFixedWidth(spec.width);
  if (!spec.icon.isEmpty()) {
    made->setIcon(icons::icon(spec.icon, spec.primary ? QStringLiteral("#052014") : accent, 20));
    made->setIconSize(QSize(20, 20));
  }
  if (spec.on_click) QObject::connect(made, &QPushButton::clicked, made, [fn = spec.on_click] { fn(); });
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

}  // namespace gui::kit
