#include "support/save_screen.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace test_support {

QString save_screen(QWidget& widget, const QString& name) {
  const QString folder = QStringLiteral(QF_SCREENS_DIR);
  const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
  const bool saved = QDir().mkpath(folder) && widget.grab().save(path, "PNG");
  EXPECT_TRUE(saved) << "cannot write " << path.toStdString();
  return path;
}

}  // namespace test_support
