#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a display benchmark on virtual desktops of 1920 x 1080 and 3840 x 2160 that show the
# same desktop-like picture, and prints each result as a ratio to its floor.
# Usage: bench/desktop_bench.sh [bench_capture] [build dir]
set -euo pipefail
cd "$(dirname "$0")/.."
bench=${1:-bench_capture}
build=${2:-build}
[ -x "$build/bench/$bench" ] || { echo "build $build/bench/$bench first" >&2; exit 1; }

# The results live in a folder of the run's own, which goes with the X server however the run ends.
results=$(mktemp -d /tmp/pruvo-desktop-bench-XXXXXX)
xvfb=""
trap '[ -z "$xvfb" ] || kill $xvfb 2>/dev/null || true; rm -rf "$results"' EXIT
trap 'exit 130' INT TERM

for size in 1920x1080 3840x2160; do
  n=60
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 "${size}x24" -nolisten tcp -ac -noreset >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do DISPLAY=":$n" xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  DISPLAY=":$n" "$build/bench/paint_root"
  echo "== $bench at $size"
  DISPLAY=":$n" "$build/bench/$bench" --benchmark_format=json --benchmark_min_time=0.5 \
    --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true >"$results/$bench-$size.json"
  python3 bench/ratios.py "$results/$bench-$size.json"
  kill $xvfb
  wait $xvfb 2>/dev/null || true
  xvfb=""
done
