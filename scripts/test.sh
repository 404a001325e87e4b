#!/usr/bin/env bash
# Installs what is missing, builds, makes and checks the Debian package, and runs every test:
# the unit tests, the desktop tests (each on an X server of its own), both again under
# AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer, a soak of 500 shots under them,
# and the fuzz targets for a bounded time.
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
# Installs the package as a user does, starts it from its menu entry on both desktops, and
# removes it again (skipped without root or sudo).
(cd build && ctest -L package --output-on-failure)

echo "== unit tests"
(cd build && ctest -L unit -j "$jobs" --output-on-failure)

echo "== desktop tests"
(cd build && ctest -L desktop -j 2 --output-on-failure --timeout 180)

echo "== unit and desktop tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DPRUVO_DISPLAY_PARTS=ON -DPRUVO_SANITIZE=ON \
  -DPRUVO_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
# Leaks at exit inside libraries that are not ours are named, one library each, in this file.
export LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest -L unit -j "$jobs" --output-on-failure)
# The program's output stays in each test's own folder, so every sanitizer report of any process
# goes to a file here, and any report fails the run.
reports=$(mktemp -d /tmp/pruvo-sanitizer-reports-XXXXXX)
desktop_status=0
(cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:print_suppressions=0:log_path=$reports/asan \
  UBSAN_OPTIONS=print_stacktrace=1:log_path=$reports/ubsan \
  ctest -L desktop -j 2 --output-on-failure --timeout 300) || desktop_status=1
if compgen -G "$reports/*" >/dev/null; then
  for report in "$reports"/*; do echo "--- $report"; head -n 80 "$report"; done
  desktop_status=1
fi
rm -rf "$reports"
[ $desktop_status -eq 0 ] || { echo "desktop tests under the sanitizers failed"; exit 1; }

echo "== soak under the sanitizers: 500 shots"
bench/soak.sh -n 500 build-asan

if [ -f fuzz/CMakeLists.txt ]; then
  cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPRUVO_DISPLAY_PARTS=OFF -DPRUVO_FUZZ=ON \
    -DPRUVO_BENCH=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  cmake --build build-fuzz -j "$jobs" --target fuzz_datetime_format fuzz_png_picture
  # 30 seconds in all, shared by the targets.
  echo "== fuzzing the date-time formatter"
  mkdir -p build-fuzz/corpus
  build-fuzz/fuzz/fuzz_datetime_format -max_total_time=15 -print_final_stats=1 build-fuzz/corpus 2>&1 | tail -n 5
  echo "== fuzzing the portal picture reader"
  mkdir -p build-fuzz/corpus-png
  build-fuzz/fuzz/fuzz_png_picture -max_total_time=15 -print_final_stats=1 build-fuzz/corpus-png 2>&1 | tail -n 5
fi
echo "== all tests passed"
