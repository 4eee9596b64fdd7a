#include "gui/stats_chart.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QLinearGradient>
#include <QPainter>
#include <QPen>

#include "core/json.h"
#include "gui/qt_text.h"

namespace gui::stats_chart {

namespace {

constexpr double kLeft = 8;
constexpr double kTop = 22;
constexpr double kRightMargin = 8;
constexpr double kBottomMargin = 26;
constexpr double kMaxBar = 34;
constexpr double kMinFilled = 6;
constexpr double kRadius = 7;
constexpr int kOtherDayAlpha = 170;

int day_count(const core::Json& daily, const QDate& date) {
  if (!daily.is_object()) return 0;
  const core::Json* value = core::json_find(daily, date.toString(QStringLiteral("yyyy-MM-dd")).toStdString());
  if (value == nullptr || !core::json_is_number(*value)) return 0;
  const double x = value->get<double>();
  if (!std::isfinite(x) || x < 0) return 0;
  constexpr double kMax = std::numeric_limits<int>::max();
  return x >= kMax ? std::numeric_limits<int>::max() : static_cast<int>(x);
}

}  // namespace

std::vector<Day> last_week(const core::Json& daily, const QDate& today) {
  std::vector<Day> week;
  week.reserve(7);
  for (int back = 6; back >= 0; --back) {
    const QDate date = today.addDays(-back);
    week.push_back({date, day_count(daily, date)});
  }
  return week;
}

QString day_name(std::string_view lang, const QDate& date) {
  const DayNames* row = &DAY_NAMES[0];
  for (const DayNames& names : DAY_NAMES) {
    if (names.lang == lang) row = &names;
  }
  return qt_text(row->names.at(static_cast<std::size_t>(date.dayOfWeek() - 1)));
}

QFont small_font() { return QFont(QStringLiteral("Inter"), 9); }

QFont bold_font() {
  QFont font(QStringLiteral("Inter"), 10);
  font.setWeight(QFont::DemiBold);
  return font;
}

ChartLayout chart_layout(const QSizeF& size, const std::vector<Day>& week, const QDate& today, const QColor& accent,
                         std::string_view lang) {
  ChartLayout out;
  out.plot = QRectF(kLeft, kTop, size.width() - kLeft - kRightMargin, size.height() - kTop - kBottomMargin);
  const double left = out.plot.left();
  const double top = out.plot.top();
  const double width = out.plot.width();
  const double height = out.plot.height();
  out.baseline = top + height;
  for (const Day& day : week) out.peak = std::max(out.peak, day.count);
  const double fractions[2] = {0.5, 1.0};
  for (int i = 0; i < 2; ++i) {
    const double y = top + height * (1 - fractions[i]);
    out.grid[static_cast<std::size_t>(i)] =
        QLineF(std::trunc(left), std::trunc(y), std::trunc(left + width), std::trunc(y));
  }
  if (week.empty()) return out;
  out.slot = width / static_cast<double>(week.size());
  out.bar_width = std::min(kMaxBar, out.slot * 0.56);
  const double bar = out.bar_width;
  for (std::size_t i = 0; i < week.size(); ++i) {
    const Day& day = week[i];
    DayLayout col;
    const double x = left + out.slot * static_cast<double>(i) + (out.slot - bar) / 2;
    const double filled = height * day.count / out.peak;
    col.today = day.date == today;
    col.track = QRectF(x, top, bar, height);
    if (day.count != 0) {
      col.has_bar = true;
      col.bar_colour = accent;
      if (!col.today) col.bar_colour.setAlpha(kOtherDayAlpha);
      col.bar = QRectF(x, out.baseline - filled, bar, std::max(filled, kMinFilled));
      col.number = QRectF(x - 10, out.baseline - filled - 19, bar + 20, 16);
      col.number_text = QString::number(day.count);
    }
    col.name = QRectF(x - 12, out.baseline + 5, bar + 24, 18);
    col.name_text = day_name(lang, day.date);
    out.days.push_back(col);
  }
  return out;
}

WeekChart::WeekChart(const core::Json& daily, const QString& accent, const themes::Palette& palette,
                     const std::string& lang, QWidget* parent, TodayFn today)
    : QWidget(parent),
      accent_(accent),
      palette_(palette),
      lang_(lang == "ru" ? "ru" : "uk"),
      today_(today ? std::move(today) : TodayFn([] { return QDate::currentDate(); })) {
  data_ = last_week(daily, today_());
  setMinimumHeight(150);
}

ChartLayout WeekChart::layout() const { return chart_layout(QSizeF(size()), data_, today_(), accent_, lang_); }

void WeekChart::paintEvent(QPaintEvent*) {
  const ChartLayout layout = this->layout();
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);

  painter.setPen(QPen(QColor(qt_text(palette_["border"])), 1, Qt::DashLine));
  for (const QLineF& line : layout.grid) painter.drawLine(line);

  const QColor track = QColor(qt_text(palette_["card_top"])).lighter(130);
  const QColor muted(qt_text(palette_["muted"]));
  for (const DayLayout& day : layout.days) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(track);
    painter.drawRoundedRect(day.track, kRadius, kRadius);
    if (day.has_bar) {
      QLinearGradient fill(0, day.bar.top(), 0, layout.baseline);
      fill.setColorAt(0, day.bar_colour.lighter(125));
      fill.setColorAt(1, day.bar_colour.darker(150));
      painter.setBrush(fill);
      painter.drawRoundedRect(day.bar, kRadius, kRadius);
      painter.setFont(bold_font());
      painter.setPen(QColor(QStringLiteral("#F4F7F9")));
      painter.drawText(day.number, Qt::AlignCenter, day.number_text);
    }
    painter.setFont(day.today ? bold_font() : small_font());
    painter.setPen(day.today ? accent_ : muted);
    painter.drawText(day.name, Qt::AlignCenter, day.name_text);
  }
}

}  // namespace gui::stats_chart
