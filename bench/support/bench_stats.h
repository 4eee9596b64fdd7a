#pragma once
// Statistics shared by the benchmarks: the 95th percentile over repetitions, computed as numpy does.
// Run a benchmark with --benchmark_repetitions=N --benchmark_report_aggregates_only=true to get
// the median and this p95 of the N repetitions.
#include <vector>

#include "core/pynum.h"

namespace bench {

inline double p95(const std::vector<double>& values) { return core::percentile_linear(values, 95.0); }

}  // namespace bench
