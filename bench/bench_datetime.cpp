// SPDX-License-Identifier: MIT
// The cost of the time and date texts: the name field makes both every 100 ms, and each stamp
// makes one. Measured with the data of the user's locale, as the program runs.
#include <benchmark/benchmark.h>

#include "shot/datetime_texts.h"

namespace {

void BM_TimeText(benchmark::State& state) {
  const pruvo::DateTimeTexts texts;
  for (auto _ : state) benchmark::DoNotOptimize(texts.TimeText());
}
BENCHMARK(BM_TimeText);

void BM_DateText(benchmark::State& state) {
  const pruvo::DateTimeTexts texts;
  for (auto _ : state) benchmark::DoNotOptimize(texts.DateText());
}
BENCHMARK(BM_DateText);

// One refresh of the name field: the time text, then the date text.
void BM_Refresh(benchmark::State& state) {
  const pruvo::DateTimeTexts texts;
  for (auto _ : state) {
    benchmark::DoNotOptimize(texts.TimeText());
    benchmark::DoNotOptimize(texts.DateText());
  }
}
BENCHMARK(BM_Refresh);

// The formatter alone on a fixed moment, without reading the clock.
void BM_FormatTimePicture(benchmark::State& state) {
  const pruvo::DateTimeTexts texts;
  const pruvo::FormatSettings& data = texts.Settings();
  const pruvo::DateTimeMoment moment{2009, 5, 15, 14, 5, 33, 7, 5};
  for (auto _ : state)
    benchmark::DoNotOptimize(pruvo::FormatDateTime(data.timePicture, moment, data));
}
BENCHMARK(BM_FormatTimePicture);

void BM_LocalMomentNow(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(pruvo::LocalMomentNow());
}
BENCHMARK(BM_LocalMomentNow);

}  // namespace

BENCHMARK_MAIN();
