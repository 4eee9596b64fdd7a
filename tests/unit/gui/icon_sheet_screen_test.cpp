// A sheet of every icon and the product mark, written to <build>/screens/icons.png for review.
#include <gtest/gtest.h>

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "gui/gui_themes.h"
#include "gui/orlim_icons.h"
#include "support/save_screen.h"

namespace {

QString text_of(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

QWidget* cell(const QPixmap& picture, const QString& caption) {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(4, 6, 4, 6);
  auto* image = new QLabel;
  image->setPixmap(picture);
  image->setAlignment(Qt::AlignCenter);
  auto* name = new QLabel(caption);
  name->setAlignment(Qt::AlignCenter);
  layout->addWidget(image);
  layout->addWidget(name);
  return box;
}

TEST(Screens, IconSheet) {
  const gui::themes::Palette& colours = gui::themes::palette("green");
  QWidget sheet;
  sheet.setStyleSheet(QStringLiteral("QWidget{background:%1;} QLabel{color:%2;font-size:11px;}")
                          .arg(text_of(colours["bg"]), text_of(colours["muted"])));
  auto* grid = new QGridLayout(&sheet);
  constexpr int kColumns = 8;
  int index = 0;
  for (const gui::icons::IconPath& path : gui::icons::PATHS) {
    const QString name = text_of(path.name);
    const QIcon icon = gui::icons::icon(name, text_of(colours.accent()), 48);
    grid->addWidget(cell(icon.pixmap(QSize(48, 48)), name), index / kColumns, index % kColumns);
    ++index;
  }
  grid->addWidget(cell(gui::icons::brand(48), QStringLiteral("mark")), index / kColumns, index % kColumns);
  sheet.adjustSize();

  test_support::save_drawn_screen(sheet, QStringLiteral("icons"));
}

}  // namespace
