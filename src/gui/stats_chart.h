#pragma once
// The week chart of the statistics page: the catches of the last seven days as rounded bars, the
// count above each bar that has one and the short weekday name below each bar.
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QColor>
#include <QDate>
#include <QFont>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "core/json_fwd.h"
#include "gui/gui_themes.h"

namespace gui::stats_chart {

struct Day {
  QDate date;
  int count = 0;
};

// The seven days ending on `today` (oldest first) with the count `daily` holds under each day's
// "yyyy-MM-dd" key. A missing day, or a value that is not a finite number of at least 0, counts 0;
// a fraction is cut toward zero and a value above the largest int is capped.
std::vector<Day> last_week(const core::Json& daily, const QDate& today = QDate::currentDate());

struct DayNames {
  std::string_view lang;
  std::array<std::string_view, 7> names;  // Monday first
};
inline constexpr std::array<DayNames, 2> DAY_NAMES{{
    {"uk", {"Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Нд"}},
    {"ru", {"Пн", "Вт", "Ср", "Чт", "Пт", "Сб", "Вс"}},
}};

// The short name of `date`'s weekday in `lang` ("uk" for any language DAY_NAMES lacks).
QString day_name(std::string_view lang, const QDate& date);

// Everything one day's column paints, in widget coordinates.
struct DayLayout {
  QRectF track;
  bool has_bar = false;  // the count is not 0: bar and number are painted
  QRectF bar;            // starts at baseline - filled, at least 6 tall (it may reach below the baseline)
  QColor bar_colour;     // the accent, alpha 170 unless the day is today
  QRectF number;
  QString number_text;
  QRectF name;
  QString name_text;
  bool today = false;  // name in the accent and the bold font
};

struct ChartLayout {
  QRectF plot;
  double baseline = 0;
  double slot = 0;
  double bar_width = 0;
  int peak = 1;
  std::array<QLineF, 2> grid;  // at half height, then at the top of the plot, ends cut to whole pixels
  std::vector<DayLayout> days;
};

// The chart's geometry for a widget of `size`: a pure function of its arguments.
ChartLayout chart_layout(const QSizeF& size, const std::vector<Day>& week, const QDate& today, const QColor& accent,
                         std::string_view lang);

// The fonts of the day names and numbers.
QFont small_font();
QFont bold_font();

using TodayFn = std::function<QDate()>;

class WeekChart : public QWidget {
 public:
  // `palette` gives the grid ("border"), track ("card_top") and name ("muted") colours; a
  // language other than "uk" and "ru" reads "uk". `today` is asked at construction and at every
  // paint (default: the current local date).
  WeekChart(const core::Json& daily, const QString& accent, const themes::Palette& palette,
            const std::string& lang = "uk", QWidget* parent = nullptr, TodayFn today = {});

  const std::vector<Day>& data() const { return data_; }
  const std::string& lang() const { return lang_; }
  // What the next paint draws at the current size, today read now.
  ChartLayout layout() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<Day> data_;
  QColor accent_;
  themes::Palette palette_;
  std::string lang_;
  TodayFn today_;
};

}  // namespace gui::stats_chart
