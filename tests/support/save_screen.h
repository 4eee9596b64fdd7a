#pragma once
// Screenshots of widgets for review: `make screens` runs the tests that take them.
#include <QString>

class QImage;

class QWidget;

namespace test_support {

// Writes what `widget` shows (QWidget::grab) to <build>/screens/<name>.png, making the folder when
// needed, and returns the file's path. Fails the calling test when the file cannot be written.
QString save_screen(QWidget& widget, const QString& name);

// As save_screen, from one grab, and fails the calling test when the picture has one colour only
// (the widget drew nothing) or equals the picture saved just before it in this test process (the
// state it should show did not change what was drawn).
void save_drawn_screen(QWidget& widget, const QString& name);

// Whether every pixel of `image` has one colour (a screenshot that shows nothing).
bool one_colour(const QImage& image);

}  // namespace test_support
