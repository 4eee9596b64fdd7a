#include "gui/window_style.h"

#include <QColor>

#include "core/pynum.h"

namespace gui {

namespace {

QString colour(std::string_view text) { return QString::fromLatin1(text.data(), qsizetype(text.size())); }

}  // namespace

int label_size(int requested) {
  if (requested > 14) return requested;
  return int(core::round_half_even(requested * 1.2));
}

QString label_style(const QString& color, int size, bool bold) {
  return QStringLiteral(
             "color:%1;background:transparent;border:none;font-family:Inter;"
             "font-size:%2px;font-weight:%3;")
      .arg(color)
      .arg(size)
      .arg(bold ? 600 : 400);
}

QString stylesheet(const themes::Palette& pal) {
  const QString accent = colour(pal.accent());
  const QString bg = colour(pal["bg"]);
  const QString card_top = colour(pal["card_top"]);
  const QString card_bottom = colour(pal["card_bottom"]);
  const QString border = colour(pal["border"]);
  const QString selected = colour(pal["selected"]);
  const QString nav_from = colour(pal["nav_from"]);
  const QString nav_to = colour(pal["nav_to"]);
  const QString nav_text = colour(pal["nav_text"]);
  const QString input = colour(pal["input"]);
  const QString hint = colour(pal["hint"]);
  const QString primary_end = QColor(accent).darker(140).name();
  const QString light_accent = QColor(accent).lighter(150).name();
  const QString hover = QColor(selected).lighter(130).name();

  QString sheet;
  const auto rule = [&sheet](const QString& selector, const QString& declarations) {
    sheet += selector + QLatin1Char('{') + declarations + QStringLiteral("}\n");
  };
  rule(QStringLiteral("QWidget"), QStringLiteral("font-family:\"Inter\";font-size:12px;color:#F4F7F9;"));
  rule(QStringLiteral("QFrame#window"),
       QStringLiteral("background:%1;border:1px solid %2;border-radius:17px;").arg(bg, border));
  rule(QStringLiteral("QFrame#card"),
       QStringLiteral("background:qlineargradient(x1:0,y1:0,x2:1,y2:1,stop:0 %1,stop:1 %2);"
                      "border:1px solid %3;border-radius:11px;")
           .arg(card_top, card_bottom, border));
  rule(QStringLiteral("QFrame#hint"),
       QStringLiteral("background:%1;border:1px solid %2;border-radius:9px;").arg(hint, border));
  rule(QStringLiteral("QFrame#header"), QStringLiteral("background:transparent;border:none;"));
  rule(QStringLiteral("QWidget#scrollBody,QWidget#scrollViewport"), QStringLiteral("background:%1;").arg(bg));
  rule(QStringLiteral("QScrollArea"), QStringLiteral("background:transparent;border:none;"));
  rule(QStringLiteral("QScrollBar:vertical"),
       QStringLiteral("background:#061016;width:5px;border:none;border-radius:2px;"));
  rule(QStringLiteral("QScrollBar::handle:vertical"),
       QStringLiteral("background:#245043;min-height:20px;border-radius:2px;"));
  rule(QStringLiteral("QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical"), QStringLiteral("height:0;"));
  rule(QStringLiteral("QPushButton"),
       QStringLiteral("background:%1;border:1px solid %2;border-radius:7px;padding:6px 12px;"
                      "color:#DCE9EF;font-size:12px;")
           .arg(input, border));
  rule(QStringLiteral("QPushButton:hover"), QStringLiteral("border:1px solid %1;background:%2;").arg(accent, hover));
  rule(QStringLiteral("QPushButton:pressed"), QStringLiteral("background:%1;").arg(selected));
  const QString disabled_look = QStringLiteral("color:#61737C;border-color:#17272C;background:#081218;");
  rule(QStringLiteral("QPushButton:disabled"), disabled_look);
  rule(QStringLiteral("QPushButton[kind=\"primary\"]"),
       QStringLiteral("background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 %1,stop:1 %2);"
                      "color:#041A12;border:1px solid %1;font-weight:600;")
           .arg(accent, primary_end));
  rule(QStringLiteral("QPushButton[kind=\"selected\"]"),
       QStringLiteral("background:%1;border:1px solid %2;color:%3;font-weight:600;")
           .arg(selected, accent, light_accent));
  rule(QStringLiteral("QPushButton[kind=\"nav\"]"),
       QStringLiteral("background:transparent;border:none;border-left:3px solid transparent;"
                      "text-align:left;padding:13px 12px;color:#A7BAC4;border-radius:0;"));
  rule(QStringLiteral("QPushButton[kind=\"nav_active\"]"),
       QStringLiteral("background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 %1,stop:1 %2);"
                      "border:none;border-left:3px solid %3;text-align:left;padding:13px 12px;"
                      "color:%4;border-radius:0;")
           .arg(nav_from, nav_to, accent, nav_text));
  rule(QStringLiteral("QPushButton[kind=\"chrome\"]"),
       QStringLiteral("background:transparent;border:none;padding:1px;color:#A0B4BD;"));
  rule(QStringLiteral("QPushButton[kind=\"chrome\"]:hover"),
       QStringLiteral("background:%1;color:%2;").arg(selected, accent));
  // A locked choice must not look clickable: the disabled look wins over the kinds that a disabled
  // button can have (a selected choice, a primary action), being more specific than either.
  rule(QStringLiteral("QPushButton[kind=\"selected\"]:disabled,QPushButton[kind=\"primary\"]:disabled"),
       disabled_look + QStringLiteral("font-weight:400;"));
  rule(QStringLiteral("QLineEdit"),
       QStringLiteral("background:%1;border:1px solid %2;border-radius:8px;padding:11px 12px;"
                      "color:#F4F7F9;selection-background-color:%3;selection-color:#041A12;")
           .arg(input, border, accent));
  rule(QStringLiteral("QLineEdit:focus"), QStringLiteral("border:1px solid %1;").arg(accent));
  rule(QStringLiteral("QLineEdit:disabled"), QStringLiteral("color:#75838B;border:1px solid %1;").arg(border));
  rule(QStringLiteral("QProgressBar"), QStringLiteral("border:none;background:%1;border-radius:1px;").arg(selected));
  rule(QStringLiteral("QProgressBar::chunk"), QStringLiteral("background:%1;").arg(accent));
  return sheet;
}

}  // namespace gui
