#pragma once
// A one-line label that shows its text cut with "…" at the right end to the width it is given
// (its owner shows the whole text where the user can see it, e.g. as a tool tip).
#include <QLabel>

namespace gui {

class ElidedLabel final : public QLabel {
 public:
  // Takes over `label`'s font, style and colours; `label` is deleted. The text is plain text.
  static ElidedLabel* from(QLabel* label, const QString& text);

  const QString& full_text() const { return full_; }
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  explicit ElidedLabel(const QString& text);
  void fit();

  QString full_;
};

}  // namespace gui
