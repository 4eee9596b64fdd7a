// The statistics page: the tab row, four counter cards and the week chart; the "trophies" tab hands
// over to the trophies page.
#include <array>
#include <cstdint>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/desktop_stats.h"
#include "core/json.h"
#include "gui/orlim_window.h"
#include "gui/qt_text.h"
#include "gui/running_time.h"
#include "gui/stats_chart.h"
#include "gui/store_notices.h"

namespace gui {

namespace {

struct CounterCard {
  const char* icon;
  const char* caption_key;
  const char* counter;
};
constexpr std::array<CounterCard, 4> kCounterCards{{{"clock", "runtime", "seconds"},
                                                    {"fish", "caught", "caught"},
                                                    {"release", "released", "release_actions"},
                                                    {"signal", "attempts", "attempts"}}};

constexpr std::array<const char*, 3> kTabs{"session", "total", "trophies"};

// A counter as a plain decimal number; missing or not a whole number: 0.
QString counter_text(const core::Json& values, const char* name) {
  const core::Json* value = core::json_find(values, name);
  if (value == nullptr || !value->is_number_integer()) return QStringLiteral("0");
  return value->is_number_unsigned() ? QString::number(value->get<std::uint64_t>())
                                     : QString::number(value->get<std::int64_t>());
}

double seconds_of(const core::Json& values) { return core::json_num(values, "seconds", 0.0); }

}  // namespace

void OrlimWindow::set_stats_tab(const std::string& value) {
  stats_tab = value;
  render();
}

void OrlimWindow::render_stats(QVBoxLayout& layout) {
  layout.setSpacing(9);
  heading(layout, t("stats"), t("stats_sub"));
  layout.itemAt(0)->widget()->setFixedHeight(60);
  add_store_notices(*this, layout, {"statistics.json", "trophies.json"});

  auto* tabs = new QHBoxLayout;
  tabs->setSpacing(6);
  for (const char* key : kTabs) {
    const std::string tab = key;
    QPushButton* choice = button({t(tab), [this, tab] { set_stats_tab(tab); }, {}, false, 0});
    choice->setProperty("kind", stats_tab == tab ? QStringLiteral("selected") : QStringLiteral("normal"));
    choice->setMinimumHeight(32);
    tabs->addWidget(choice);
  }
  layout.addLayout(tabs);

  if (stats_tab == "trophies") {
    render_trophies(layout);
    return;
  }

  const core::Json values = stats->values(stats_tab == "total");
  const QString muted = qt_text(pal()["muted"]);
  auto* counters = new QHBoxLayout;
  counters->setSpacing(8);
  for (const CounterCard& entry : kCounterCards) {
    QFrame* box = kit::card();
    box->setFixedHeight(66);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 8, 10, 8);
    column->setSpacing(2);
    auto* caption = new QHBoxLayout;
    caption->setSpacing(6);
    caption->addWidget(glyph_label(QLatin1StringView(entry.icon), {}, 16));
    caption->addWidget(label(t(entry.caption_key), 8, muted));
    caption->addStretch();
    column->addLayout(caption);
    const bool runtime = std::string_view(entry.counter) == "seconds";
    const QString shown =
        runtime ? QString::fromStdString(format_running_time(seconds_of(values))) : counter_text(values, entry.counter);
    QLabel* value = label(shown, 17, QStringLiteral("#F4F7F9"), true);
    column->addWidget(value);
    counters->addWidget(box, 1);
    if (runtime) runtime_label = value;
  }
  layout.addLayout(counters);

  QFrame* chart_card = kit::card();
  auto* chart_column = new QVBoxLayout(chart_card);
  chart_column->setContentsMargins(14, 10, 14, 8);
  chart_column->setSpacing(2);
  const core::Json daily = stats->daily();
  long long week_sum = 0;
  for (const stats_chart::Day& day : stats_chart::last_week(daily)) week_sum += day.count;
  auto* title_row = new QHBoxLayout;
  title_row->addWidget(glyph_label(QStringLiteral("chart"), {}, 18));
  title_row->addWidget(label(t("week"), 11, QStringLiteral("#F4F7F9"), true));
  title_row->addStretch();
  title_row->addWidget(
      label(QString::number(week_sum) + QLatin1Char(' ') + t("pieces") + QStringLiteral(" \u00B7 ") + t("week_total"),
            9, accent(), true));
  chart_column->addLayout(title_row);
  chart_column->addWidget(new stats_chart::WeekChart(daily, accent(), pal(), lang), 1);
  layout.addWidget(chart_card, 1);
}

}  // namespace gui
