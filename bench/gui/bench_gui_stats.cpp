// Cost of the statistics page: a whole-window rebuild on the "trophies" tab over 10000 trophies and
// on the "session" tab (target: median <= 50 ms each), the trophies tab over 120 trophies (the cost
// of the cards alone), and one paint of the week chart at 700 x 150.
// Offscreen, on the real window with recording fakes; deferred deletes run outside the timing.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <QDate>
#include <QImage>

#include "core/json.h"
#include "core/pyjson.h"
#include "gui/gui_themes.h"
#include "gui/stats_chart.h"
#include "platform/files.h"
#include "support/bench_stats.h"
#include "support/offscreen_bench.h"
#include "support/window_fixture.h"

namespace {

void store_trophies(test_support::WindowFixture& fixture, int count) {
  const char* species[] = {"roach", "rudd", "gudgeon", "herring"};
  core::Json items = core::Json::array();
  for (int i = 0; i < count; ++i) {
    items.push_back({{"id", "c" + std::to_string(i)},
                     {"species", species[i % 4]},
                     {"kg", 900.0 - i * 0.05},
                     {"action", "keep"},
                     {"at", 1772521500 + i * 60}});
  }
  std::filesystem::create_directories(fixture.data_folder());
  platform::write_atomic(fixture.data_folder() / "trophies.json",
                         core::dumps(core::Json{{"items", items}, {"seen", core::Json::array()}}));
}

void BM_StatsRender(benchmark::State& state) {
  // 0: the trophies tab over 10000 trophies, 1: the session tab, 2: the trophies tab over 120.
  const char* tab = state.range(0) == 1 ? "session" : "trophies";
  const int trophies = state.range(0) == 2 ? 120 : 10000;
  test_support::WindowFixture fixture;
  store_trophies(fixture, trophies);
  gui::OrlimWindow& window = fixture.make_window();
  window.page = "stats";
  window.stats_tab = tab;
  state.SetLabel(std::string(tab) + (state.range(0) == 1 ? "" : " " + std::to_string(trophies)));
  for (auto _ : state) {
    window.render();
    state.PauseTiming();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    state.ResumeTiming();
  }
}

void BM_WeekChartPaint(benchmark::State& state) {
  core::Json daily = core::Json::object();
  for (int back = 0; back < 7; ++back)
    daily[QDate::currentDate().addDays(-back).toString("yyyy-MM-dd").toStdString()] = back * 3;
  gui::stats_chart::WeekChart chart(daily, "#00F578", gui::themes::palette("green"), "uk");
  chart.resize(700, 150);
  QImage target(700, 150, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) chart.render(&target);
}

BENCHMARK(BM_StatsRender)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->ComputeStatistics("p95", bench::p95);
BENCHMARK(BM_WeekChartPaint)->Unit(benchmark::kMicrosecond)->ComputeStatistics("p95", bench::p95);

}  // namespace

int main(int argc, char** argv) { return bench::run_offscreen(argc, argv); }
