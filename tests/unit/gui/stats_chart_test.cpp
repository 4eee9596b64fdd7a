#include "gui/stats_chart.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include <QFontDatabase>
#include <QImage>

#include "core/json.h"
#include "gui/gui_themes.h"
#include "gui/window_constants.h"

namespace gui::stats_chart {
namespace {

std::vector<Day> week_of(const std::vector<int>& counts, const QDate& last) {
  std::vector<Day> week;
  for (std::size_t i = 0; i < counts.size(); ++i)
    week.push_back({last.addDays(static_cast<qint64>(i) - static_cast<qint64>(counts.size() - 1)), counts[i]});
  return week;
}

TEST(LastWeek, SevenDaysEndingOnTheReferenceDayWithTheirCounts) {
  const core::Json daily = core::Json::parse(R"({
      "2026-02-23": 9, "2026-02-24": 2.9, "2026-02-25": "x", "2026-02-26": -3, "2026-02-27": null,
      "2026-02-28": 5, "2026-03-02": 1e12, "2026-12-28": 4, "2027-01-01": 7, "2027-01-04": 8})");
  struct Case {
    QDate today;
    std::vector<QString> dates;
    std::vector<int> counts;
  };
  const Case cases[] = {
      {QDate(2026, 3, 2),
       {"2026-02-24", "2026-02-25", "2026-02-26", "2026-02-27", "2026-02-28", "2026-03-01", "2026-03-02"},
       {2, 0, 0, 0, 5, 0, INT_MAX}},
      {QDate(2027, 1, 3),
       {"2026-12-28", "2026-12-29", "2026-12-30", "2026-12-31", "2027-01-01", "2027-01-02", "2027-01-03"},
       {4, 0, 0, 0, 7, 0, 0}},
  };
  for (const Case& c : cases) {
    const std::vector<Day> week = last_week(daily, c.today);
    ASSERT_EQ(week.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) {
      EXPECT_EQ(week[i].date.toString(QStringLiteral("yyyy-MM-dd")), c.dates[i]) << i;
      EXPECT_EQ(week[i].count, c.counts[i]) << c.dates[i].toStdString();
    }
  }
  EXPECT_EQ(last_week(core::Json::array(), QDate(2026, 3, 2)).back().count, 0);
}

TEST(WeekChartLayout, FollowsTheWorkedExampleAt700By150) {
  const QDate today(2026, 3, 2);
  const ChartLayout layout =
      chart_layout(QSizeF(700, 150), week_of({12, 6, 1, 0, 0, 0, 3}, today), today, QColor("#00F578"), "uk");
  EXPECT_EQ(layout.plot, QRectF(8, 22, 684, 102));
  EXPECT_DOUBLE_EQ(layout.baseline, 124);
  EXPECT_DOUBLE_EQ(layout.slot, 684.0 / 7);
  EXPECT_DOUBLE_EQ(layout.bar_width, 34);
  EXPECT_EQ(layout.peak, 12);
  EXPECT_EQ(layout.grid[0], QLineF(8, 73, 692, 73));
  EXPECT_EQ(layout.grid[1], QLineF(8, 22, 692, 22));
  ASSERT_EQ(layout.days.size(), 7u);
  const double x = layout.days[0].track.x();
  EXPECT_NEAR(x, 39.857142857, 1e-9);
  EXPECT_EQ(layout.days[0].track, QRectF(x, 22, 34, 102));
  EXPECT_EQ(layout.days[0].bar, QRectF(x, 22, 34, 102));
  EXPECT_EQ(layout.days[0].number, QRectF(x - 10, 3, 54, 16));
  EXPECT_EQ(layout.days[0].number_text, QStringLiteral("12"));
  EXPECT_DOUBLE_EQ(layout.days[1].bar.top(), 73);
  EXPECT_DOUBLE_EQ(layout.days[1].bar.height(), 51);
  EXPECT_DOUBLE_EQ(layout.days[2].bar.top(), 115.5);
  EXPECT_DOUBLE_EQ(layout.days[2].bar.height(), 8.5);
  EXPECT_FALSE(layout.days[3].has_bar);
  EXPECT_NEAR(layout.days[1].track.x() - x, 684.0 / 7, 1e-9);
  EXPECT_EQ(layout.days[6].name, QRectF(layout.days[6].track.x() - 12, 129, 58, 18));
  EXPECT_TRUE(layout.days[6].today);
  EXPECT_EQ(layout.days[6].bar_colour.alpha(), 255);
  EXPECT_EQ(layout.days[0].bar_colour.alpha(), 170);
  EXPECT_FALSE(layout.days[0].today);
}

TEST(WeekChartLayout, SmallCountsPokeBelowTheBaselineAndNarrowWidgetsNarrowTheBars) {
  const QDate today(2026, 3, 2);
  const ChartLayout low =
      chart_layout(QSizeF(700, 150), week_of({100, 1, 0, 0, 0, 0, 0}, today), today, QColor("#00F578"), "uk");
  EXPECT_DOUBLE_EQ(low.days[1].bar.top(), 124 - 1.02);
  EXPECT_DOUBLE_EQ(low.days[1].bar.height(), 6);

  const ChartLayout empty =
      chart_layout(QSizeF(700, 150), week_of({0, 0, 0, 0, 0, 0, 0}, today), today, QColor("#00F578"), "uk");
  EXPECT_EQ(empty.peak, 1);
  for (const DayLayout& day : empty.days) {
    EXPECT_FALSE(day.has_bar);
    EXPECT_FALSE(day.name_text.isEmpty());
  }

  const struct {
    double width;
    double bar;
  } widths[] = {{441, 34}, {800, 34}, {300, 284.0 / 7 * 0.56}};
  for (const auto& w : widths) {
    const ChartLayout layout =
        chart_layout(QSizeF(w.width, 150), week_of({1, 1, 1, 1, 1, 1, 1}, today), today, QColor("#00F578"), "uk");
    EXPECT_NEAR(layout.bar_width, w.bar, 1e-9) << w.width;
  }
}

TEST(WeekChart, DayNamesFollowTheLanguageAndTodayIsReadAtEveryPaint) {
  const QDate sunday(2026, 3, 1);
  QDate today = sunday;
  const themes::Palette& palette = themes::palette("green");
  const struct {
    const char* lang;
    const char* stored;
    const char* sunday_name;
  } langs[] = {{"uk", "uk", "Нд"}, {"ru", "ru", "Вс"}, {"de", "uk", "Нд"}};
  for (const auto& l : langs) {
    WeekChart chart(core::Json::object(), "#00F578", palette, l.lang, nullptr, [&] { return today; });
    chart.resize(700, 150);
    EXPECT_EQ(chart.lang(), l.stored);
    EXPECT_EQ(chart.layout().days.back().name_text, QString::fromUtf8(l.sunday_name)) << l.lang;
    EXPECT_EQ(chart.layout().days.front().name_text, QStringLiteral("Пн"));
  }

  WeekChart chart(core::Json::object(), "#00F578", palette, "uk", nullptr, [&] { return today; });
  chart.resize(700, 150);
  EXPECT_TRUE(chart.layout().days.back().today);
  today = sunday.addDays(1);  // the chart was made yesterday
  EXPECT_EQ(chart.data().back().date, sunday);
  for (const DayLayout& day : chart.layout().days) EXPECT_FALSE(day.today);
  EXPECT_GE(chart.minimumHeight(), 150);
}

QColor mix(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                          static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                          static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}

void expect_close(const QColor& seen, const QColor& expected, int tolerance, const char* what) {
  EXPECT_NEAR(seen.red(), expected.red(), tolerance) << what;
  EXPECT_NEAR(seen.green(), expected.green(), tolerance) << what;
  EXPECT_NEAR(seen.blue(), expected.blue(), tolerance) << what;
}

TEST(WeekChart, PaintsTodaysBarOpaqueAndTheOthersTranslucent) {
  QFontDatabase::addApplicationFont(QString::fromStdString((ART() / "Inter.ttf").string()));
  const QDate today(2026, 3, 2);
  core::Json daily = core::Json::object();
  for (int back = 0; back < 7; ++back) daily[today.addDays(-back).toString("yyyy-MM-dd").toStdString()] = 4;
  const themes::Palette& palette = themes::palette("green");
  WeekChart chart(daily, "#00F578", palette, "uk", nullptr, [&] { return today; });
  chart.resize(700, 150);
  const QImage image = chart.grab().toImage();
  const ChartLayout layout = chart.layout();

  const int y = 73;  // half way down the full bars
  const double t = (y + 0.5 - 22) / 102.0;
  const QColor accent("#00F578");
  const QColor today_colour = mix(accent.lighter(125), accent.darker(150), t);
  QColor faded = accent;
  faded.setAlpha(170);
  const QColor faded_colour = mix(faded.lighter(125), faded.darker(150), t);
  const QColor track = QColor(QString::fromUtf8(palette["card_top"].data())).lighter(130);
  const QColor over_track = mix(track, faded_colour, 170 / 255.0);

  const int today_x = static_cast<int>(layout.days[6].bar.center().x());
  const int other_x = static_cast<int>(layout.days[2].bar.center().x());
  expect_close(image.pixelColor(today_x, y), today_colour, 3, "today");
  expect_close(image.pixelColor(other_x, y), over_track, 4, "another day");
  EXPECT_GT(std::abs(image.pixelColor(today_x, y).green() - image.pixelColor(other_x, y).green()) +
                std::abs(image.pixelColor(today_x, y).blue() - image.pixelColor(other_x, y).blue()),
            10);
}

}  // namespace
}  // namespace gui::stats_chart
