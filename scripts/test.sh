#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what is missing, builds and runs the tests, in stages:
#   format   product code against .clang-format
#   unit     the unit tests (no display)
#   desktop  the desktop tests, each on an X server of its own
#   wayland  the Wayland tests, each on a headless sway
#   gnome    the GNOME tests, on a headless gnome-shell shared by the tests of each program
#   plasma   the Plasma tests, on one headless KWin session for each test program
#   package  the Debian package, made and checked
#   asan     unit, desktop, Wayland, GNOME and Plasma tests again under AddressSanitizer,
#            LeakSanitizer and UndefinedBehaviorSanitizer
#   soak     500 shots under the sanitizers
#   fuzz     the fuzz targets for a bounded time
#   windows  the 64-bit and 32-bit Windows builds (mingw-w64), each with its unit tests, the
#            program on X desktops of one and two monitors, at 96 and 144 dots per inch, and its
#            installer under Wine, in a fresh Wine prefix (scripts/windows-stage.sh)
#   debian13 the build, the sway, GNOME and package tests on Debian 13 (scripts/debian13-stage.sh)
# Usage: scripts/test.sh [stage...]; no stage runs them all, in this order.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)
all=(format unit desktop wayland gnome plasma package asan soak fuzz windows debian13)
stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=("${all[@]}")
for stage in "${stages[@]}"; do
  [[ " ${all[*]} " == *" $stage "* ]] || { echo "unknown stage $stage; stages: ${all[*]}" >&2; exit 2; }
done
wants() { [[ " ${stages[*]} " == *" $1 "* ]]; }

bash scripts/install-deps.sh

if wants format; then
  echo "== format"
  mapfile -t sources < <(git ls-files 'app/*.cpp' 'app/*.h' 'platform/*.cpp' 'platform/*.h' \
    'shot/*.cpp' 'shot/*.h' 'formats/*.cpp' 'formats/*.h')
  clang-format --dry-run --Werror "${sources[@]}"
fi

if wants unit || wants desktop || wants wayland || wants gnome || wants plasma; then
  echo "== build"
  cmake --preset default >/dev/null
  cmake --build --preset default -j "$jobs"
fi
if wants unit; then
  echo "== unit tests"
  ctest --preset unit -j "$jobs"
fi
if wants desktop; then
  echo "== desktop tests"
  ctest --preset desktop
fi
if wants wayland; then
  echo "== Wayland tests"
  ctest --preset wayland
fi
if wants gnome; then
  echo "== GNOME tests"
  ctest --preset gnome
fi
if wants plasma; then
  echo "== Plasma tests"
  ctest --preset plasma
fi

if wants package; then
  echo "== Debian package"
  bash scripts/package.sh
  # Installs the package as a user does, starts it from its menu entry on both desktops, and
  # removes it again (skipped without root or sudo).
  (cd build && ctest -L package --output-on-failure)
fi

if wants asan || wants soak; then
  echo "== build under the sanitizers"
  cmake --preset asan >/dev/null
  cmake --build --preset asan -j "$jobs"
fi
# Leaks at exit inside libraries that are not ours are named, one library each, in this file.
export LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp"
if wants asan; then
  echo "== unit tests under the sanitizers"
  (cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest -L unit -j "$jobs" --output-on-failure)
  echo "== desktop, Wayland, GNOME and Plasma tests under the sanitizers"
  # The program's output stays in each test's own folder, so every sanitizer report of any
  # process goes to a file here, and any report fails the run.
  reports=$(mktemp -d /tmp/pruvo-sanitizer-reports-XXXXXX)
  desktop_status=0
  (cd build-asan &&
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:print_suppressions=0:log_path=$reports/asan \
    UBSAN_OPTIONS=print_stacktrace=1:log_path=$reports/ubsan \
    ctest -L desktop -j 2 --output-on-failure --timeout 300) || desktop_status=1
  if compgen -G "$reports/*" >/dev/null; then
    for report in "$reports"/*; do echo "--- $report"; head -n 80 "$report"; done
    desktop_status=1
  fi
  rm -rf "$reports"
  [ $desktop_status -eq 0 ] || { echo "desktop tests under the sanitizers failed"; exit 1; }
fi
if wants soak; then
  echo "== soak under the sanitizers: 500 shots"
  bench/soak.sh -n 500 build-asan
fi

if wants fuzz; then
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "$jobs" --target fuzz_datetime_format fuzz_png_reader
  # 30 seconds in all, shared by the targets.
  echo "== fuzzing the date-time formatter"
  mkdir -p build-fuzz/corpus
  build-fuzz/fuzz/fuzz_datetime_format -max_total_time=15 -print_final_stats=1 build-fuzz/corpus 2>&1 | tail -n 5
  echo "== fuzzing the portal picture reader"
  mkdir -p build-fuzz/corpus-png
  build-fuzz/fuzz/fuzz_png_reader -max_total_time=15 -print_final_stats=1 build-fuzz/corpus-png 2>&1 | tail -n 5
fi
if wants windows; then
  bash scripts/windows-stage.sh
fi
if wants debian13; then bash scripts/debian13-stage.sh; fi
echo "== passed: ${stages[*]}"
