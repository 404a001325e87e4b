#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program's resident memory while idle in the tray, at 1920 x 1080 and 3840 x 2160:
#   - baseline: the same program on a server without shared memory, where capture is never
#     prepared (the toolkit, fonts and window alone);
#   - before its first shot, with capture prepared;
#   - after 100 BMP shots through Print Screen.
# Goal: both of the latter at most the baseline plus one 32-bit picture of the screen.
# Usage: bench/idle_memory.sh [build dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
program="$build/app/pruvo-screenshot"
[ -x "$program" ] || { echo "build $program first" >&2; exit 1; }

work=$(mktemp -d /tmp/pruvo-idle-memory-XXXXXX)
pids=()
stop_all() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  pids=()
}
trap 'stop_all; rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
export XAUTHORITY=/dev/null HOME="$work" XDG_RUNTIME_DIR="$work"
. scripts/virtual-desktop.sh

# Resident memory in KiB, the shared segment counted whole: its pages are resident once the
# server has written them, whether or not the program has touched them through its own mapping.
rss_kib() {
  local rss shmem segments
  rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$1/status")
  shmem=$(awk '/^RssShmem:/ { print $2 }' "/proc/$1/status")
  segments=$(awk -v pid="$1" 'NR > 1 && $5 == pid { sum += $15 } END { print int(sum / 1024) }' /proc/sysvipc/shm)
  echo $((rss - shmem + segments))
}

# Starts the program in a fresh folder and waits until its icon is in the tray and it has settled.
start_program() {
  rm -rf "$work/program"
  mkdir -p "$work/program"
  cp "$program" "$program-window.so" "$work/program/"
  "$work/program/pruvo-screenshot" >"$work/program.log" 2>&1 &
  program_pid=$!
  pids+=("$program_pid")
  for _ in $(seq 100); do xdotool search --classname pruvo-screenshot >/dev/null 2>&1 && break; sleep 0.1; done
  sleep 3
}

shots() {
  local folder="$work/program/ScreenShots" n=$1 i
  for ((i = 1; i <= n; i++)); do
    xdotool keydown Print sleep 0.02 keyup Print
    for _ in $(seq 200); do [ -n "$(ls -A "$folder")" ] && break; sleep 0.01; done
    sleep 0.15  # past the next refresh of the name, and the file complete
    rm -f "$folder"/*
  done
}

for size in 1920x1080 3840x2160; do
  w=${size%x*} h=${size#*x}
  picture=$((w * h * 4 / 1024))
  XVFB_ARGS="-extension MIT-SHM" start_virtual_desktop "$work" "$size"
  start_program
  baseline=$(rss_kib "$program_pid")
  stop_all

  start_virtual_desktop "$work" "$size"
  start_program
  before=$(rss_kib "$program_pid")
  shots 100
  sleep 2
  after=$(rss_kib "$program_pid")
  stop_all
  limit=$((baseline + picture))
  verdict() { [ "$1" -le "$limit" ] && echo meets || echo MISSES; }
  echo "== $size: one 32-bit picture = $picture KiB"
  echo "  baseline (capture never prepared)  $baseline KiB"
  echo "  idle before the first shot         $before KiB = baseline + $((before - baseline)) KiB ($(verdict "$before"))"
  echo "  idle after 100 BMP shots           $after KiB = baseline + $((after - baseline)) KiB ($(verdict "$after"))"
done
