// SPDX-License-Identifier: MIT
// The two screen sizes the encoder benchmarks run at, with the fastest repetition kept beside
// mean and median: on a shared machine it is the one least disturbed by other work.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

inline double Fastest(const std::vector<double>& v) {
  return *std::min_element(v.begin(), v.end());
}

#define PRUVO_SIZES                   \
  ->Args({1920, 1080})                \
      ->Args({3840, 2160})            \
      ->Unit(benchmark::kMillisecond) \
      ->ComputeStatistics("min", Fastest)
