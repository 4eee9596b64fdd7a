// The painted widgets in every look they have, written to <build>/screens/painted-widgets.png.
#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QImage>
#include <QVBoxLayout>
#include <QWidget>

#include "gui/backdrop.h"
#include "gui/gui_themes.h"
#include "gui/switch_button.h"
#include "gui/theme_swatch.h"
#include "support/save_screen.h"

namespace gui {
namespace {

TEST(Screens, PaintedWidgets) {
  QWidget sheet;
  sheet.setStyleSheet(QStringLiteral("QWidget{background:#22343A;}"));  // lighter than the panels
  auto* column = new QVBoxLayout(&sheet);

  auto* panels = new QHBoxLayout;
  auto* wide = new Backdrop;
  wide->setFixedSize(320, 90);
  auto* narrow = new Backdrop({}, nullptr, false);
  narrow->set_tint(QString::fromLatin1(themes::palette("ocean")["nav_to"].data()));
  narrow->setFixedSize(120, 90);
  panels->addWidget(wide);
  panels->addWidget(narrow);
  column->addLayout(panels);

  auto* switches = new QHBoxLayout;
  for (const bool checked : {true, false}) {
    for (const bool enabled : {true, false}) {
      auto* toggle = new Switch(checked);
      toggle->setEnabled(enabled);
      switches->addWidget(toggle);
    }
  }
  column->addLayout(switches);

  auto* swatches = new QHBoxLayout;
  for (std::string_view theme : themes::ORDER) {
    swatches->addWidget(new ThemeSwatch(themes::palette(theme), theme == "green",
                                        QString::fromLatin1(theme.data(), qsizetype(theme.size()))));
  }
  column->addLayout(swatches);
  sheet.adjustSize();

  test_support::save_drawn_screen(sheet, QStringLiteral("painted-widgets"));
}

}  // namespace
}  // namespace gui
