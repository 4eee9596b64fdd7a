#pragma once
// A round button that shows one colour theme: a gradient disc, a ring when chosen or hovered, and a
// white dot when chosen.
#include <QAbstractButton>
#include <QString>

#include "gui/gui_themes.h"

namespace gui {

class ThemeSwatch : public QAbstractButton {
 public:
  ThemeSwatch(const themes::Palette& colors, bool selected, const QString& tip);

  bool hovered() const { return hovered_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  themes::Palette colors_;
  bool selected_;
  bool hovered_ = false;
};

}  // namespace gui
