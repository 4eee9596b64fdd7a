#pragma once
// A two-state toggle switch: a track with a round knob, in the accent colour when on.
#include <QAbstractButton>
#include <QString>

namespace gui {

class Switch : public QAbstractButton {
 public:
  explicit Switch(bool checked = false, const QString& accent = QStringLiteral("#00F578"));

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString accent_;
};

}  // namespace gui
