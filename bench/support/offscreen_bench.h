#pragma once
// main() of a benchmark program that draws widgets: an offscreen Qt application around the run.
#include <QApplication>
#include <QtGlobal>

#include <benchmark/benchmark.h>

namespace bench {

inline int run_offscreen(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  benchmark::Initialize(&argc, argv);
  QApplication app(argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
