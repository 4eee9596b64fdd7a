#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEnterEvent>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include "gui/backdrop.h"
#include "gui/gui_themes.h"
#include "gui/switch_button.h"
#include "gui/theme_swatch.h"

namespace gui {
namespace {

// What the widget paints itself, over a transparent background.
QImage painted(QWidget& widget) {
  QImage image(widget.size(), QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

QColor at(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

// A square picture: its top quarter red, the rest blue.
QString banded_picture(const QTemporaryDir& dir) {
  QImage picture(400, 400, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  QPainter(&picture).fillRect(0, 0, 400, 100, Qt::red);
  const QString path = dir.filePath(QStringLiteral("banded.png"));
  EXPECT_TRUE(picture.save(path));
  return path;
}

TEST(Backdrop, WithoutAReadablePictureOnlyFillsAndShades) {
  Backdrop none;
  Backdrop unreadable(QStringLiteral("/nonexistent/picture.png"));
  EXPECT_TRUE(unreadable.image().isNull());
  none.resize(300, 80);
  unreadable.resize(300, 80);
  EXPECT_EQ(painted(none), painted(unreadable));
  EXPECT_EQ(at(painted(none), 299, 40).alpha(), 255);
}

TEST(Backdrop, NarrowPanelsGetTheVerticalGradientWhateverTheShade) {
  struct Case {
    int width;
    bool shade;
    bool dark_top;
  };
  for (const Case& c : {Case{200, false, false}, Case{199, false, true}, Case{199, true, true}}) {
    Backdrop panel({}, nullptr, c.shade);
    panel.set_bg(QStringLiteral("#FFFFFF"));
    panel.resize(c.width, 300);
    const QColor top = at(painted(panel), c.width - 20, 20);
    EXPECT_EQ(top.red() < 40, c.dark_top) << c.width << " " << c.shade << " " << top.name().toStdString();
  }
}

TEST(Backdrop, WideStripsShowThePictureFromTheTopOthersCentred) {
  QTemporaryDir dir;
  const QString picture = banded_picture(dir);
  struct Case {
    int width, height, probe_y;
    QColor colour;
  };
  for (const Case& c : {Case{400, 100, 50, Qt::blue},      // exactly 4:1: centred
                        Case{401, 100, 50, Qt::red},       // wider: from the top
                        Case{600, 76, 70, Qt::red},        // the banner
                        Case{760, 520, 100, Qt::blue}}) {  // the window: centred
    Backdrop panel(picture, nullptr, false);
    panel.resize(c.width, c.height);
    EXPECT_EQ(at(painted(panel), c.width / 2, c.probe_y), c.colour) << c.width << "x" << c.height;
  }
  Backdrop centred(picture, nullptr, false);
  centred.resize(760, 520);
  EXPECT_EQ(at(painted(centred), 380, 60), QColor(Qt::red));  // row 180 of the 760-pixel cover
}

TEST(Switch, TrackFollowsTheStateKnobTheEnabling) {
  Switch on(true, QStringLiteral("#00F578"));
  on.setEnabled(false);
  QImage image = painted(on);
  EXPECT_NEAR(at(image, 5, 12).alpha(), 90, 1);
  EXPECT_EQ(at(image, 28, 12), QColor(QStringLiteral("#42534F")));
  EXPECT_EQ(at(image, 8, 12).alpha(), 90 /* the knob is on the right */);

  on.setEnabled(true);
  EXPECT_EQ(at(painted(on), 28, 12).rgba(), QColor(QStringLiteral("#00F578")).lighter(150).rgba());
  on.setChecked(false);
  image = painted(on);
  EXPECT_EQ(at(image, 10, 12), QColor(QStringLiteral("#82949D")));
  EXPECT_EQ(at(image, 32, 12), QColor(QStringLiteral("#263A40")));
}

int ring_alpha(ThemeSwatch& swatch) { return at(painted(swatch), 17, 2).alpha(); }

void hover(ThemeSwatch& swatch, bool inside) {
  if (inside) {
    QEnterEvent enter(QPointF(17, 17), QPointF(17, 17), QPointF(17, 17));
    QCoreApplication::sendEvent(&swatch, &enter);
  } else {
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&swatch, &leave);
  }
}

TEST(ThemeSwatch, RingWhenSelectedFaintWhenOnlyHovered) {
  const themes::Palette& ocean = themes::palette("ocean");
  ThemeSwatch selected(ocean, true, QStringLiteral("Океан"));
  EXPECT_EQ(ring_alpha(selected), 255);
  hover(selected, true);
  EXPECT_EQ(ring_alpha(selected), 255);
  EXPECT_EQ(at(painted(selected), 17, 17), QColor(Qt::white));

  ThemeSwatch other(ocean, false, QStringLiteral("Океан"));
  EXPECT_EQ(ring_alpha(other), 0);
  hover(other, true);
  EXPECT_NEAR(ring_alpha(other), 110, 1);
  hover(other, false);
  EXPECT_EQ(ring_alpha(other), 0);
  EXPECT_EQ(other.toolTip(), QStringLiteral("Океан"));
}

}  // namespace
}  // namespace gui
