#!/usr/bin/env bash
# Installs what is missing, builds, makes and checks the Debian package, and runs every test:
# the unit tests, the desktop tests
# (each on an X server of its own), the unit tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the fuzz target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

bash scripts/install-deps.sh

echo "== build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"

echo "== Debian package"
bash scripts/package.sh

echo "== unit tests"
(cd build && ctest -L unit -j "$jobs" --output-on-failure)

echo "== desktop tests"
(cd build && ctest -L desktop -j 2 --output-on-failure --timeout 180)

echo "== unit tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DPRUVO_DISPLAY_PARTS=OFF -DPRUVO_SANITIZE=ON \
  -DPRUVO_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest -L unit -j "$jobs" --output-on-failure)

if [ -f fuzz/CMakeLists.txt ]; then
  echo "== fuzzing the date-time formatter"
  cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPRUVO_DISPLAY_PARTS=OFF -DPRUVO_FUZZ=ON \
    -DPRUVO_BENCH=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  cmake --build build-fuzz -j "$jobs" --target fuzz_datetime_format
  mkdir -p build-fuzz/corpus
  build-fuzz/fuzz/fuzz_datetime_format -max_total_time=30 -print_final_stats=1 build-fuzz/corpus 2>&1 | tail -n 5
fi
echo "== all tests passed"
