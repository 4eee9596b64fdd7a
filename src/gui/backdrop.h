#pragma once
// A rounded panel that paints a cover picture with dark shading over it: the window's canvas, the
// sidebar and the fishing page's banner stand on it.
#include <QFrame>
#include <QPixmap>
#include <QString>

namespace gui {

class Backdrop : public QFrame {
 public:
  // `image` is a picture file; none, or one that cannot be read, leaves the panel without a picture.
  explicit Backdrop(const QString& image = {}, QWidget* parent = nullptr, bool shade = true);

  // Base fill (default "#050B10") and the bottom colour of a narrow panel's gradient (default
  // "#001B16"), as colour texts; the window sets them from its palette.
  void set_bg(const QString& color) { bg_ = color; }
  void set_tint(const QString& color) { tint_ = color; }

  const QPixmap& image() const { return image_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const QPixmap& scaled_to_cover();

  QPixmap image_;
  QPixmap scaled_;    // image_ scaled to cover scaled_for_
  QSize scaled_for_;  // the panel size scaled_ was made for
  bool shade_;
  QString bg_;
  QString tint_;
};

}  // namespace gui
