#pragma once
// The main() of a benchmark program that needs an X display: starts a private 1920x1080 Xvfb,
// stores its name in `display`, runs the registered benchmarks and stops the server. Without Xvfb
// it says so and succeeds, unless the environment requires Xvfb (CI=true).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "support/xvfb.h"

namespace bench {

inline int run_under_xvfb(int argc, char** argv, std::string& display) {
  benchmark::Initialize(&argc, argv);
  if (test_support::XvfbDisplay::program().empty()) {
    std::fprintf(stderr, "%s: Xvfb is not installed\n", argv[0]);
    return test_support::XvfbDisplay::required() ? 1 : 0;
  }
  test_support::XvfbDisplay xvfb(1920, 1080);
  display = xvfb.name();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
