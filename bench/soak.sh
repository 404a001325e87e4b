#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The soak: the whole program on a virtual desktop (Xvfb, openbox, a trayer panel) takes N shots
# through Print Screen, BMP, PNG and JPEG in turn, with the cursor, time, date and custom-text
# marks on, the window hidden for one round of the three types and shown for the next. It
# reports the files written, whether every name is distinct, the files that do not decode
# (libpng, libjpeg, the BMP headers), the program's resident memory at shot 100 and at the end,
# and any sanitizer report. The memory must stay within 1 MiB of its figure at shot 100; under
# the sanitizers, whose own bookkeeping grows through a long run, it is shown but not judged. Built
# with -DPRUVO_SANITIZE=ON, the program runs under AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer; the leak check runs when the soak closes the window at the end.
# Usage: bench/soak.sh [-n SHOTS] [-b BATCH] [-s WIDTHxHEIGHT] [build dir, default build-asan]
set -euo pipefail
cd "$(dirname "$0")/.."
shots=10000 batch=100 size=1920x1080
while getopts "n:b:s:" option; do
  case $option in
    n) shots=$OPTARG ;;
    b) batch=$OPTARG ;;
    s) size=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
build=${1:-build-asan}
root=$(pwd)
# The program's test build: the program users run plus the widget dump, which tells where the
# radio buttons are.
program="$build/tests/desktop/pruvo-screenshot-test"
checker="$build/tests/shot_check"
for f in "$program" "$checker"; do
  [ -x "$f" ] || { echo "build $f first" >&2; exit 1; }
done

work=$(mktemp -d /tmp/pruvo-soak-XXXXXX)
. scripts/virtual-desktop.sh
pids=()
cleanup() {
  if [ -f "$work/program.pid" ]; then kill "$(cat "$work/program.pid")" 2>/dev/null || true; fi
  stop_virtual_desktop
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

export XAUTHORITY=/dev/null HOME="$work" XDG_RUNTIME_DIR="$work"
start_virtual_desktop "$work" "$size"

# Every sanitizer report goes to a file of its own, whichever process makes it. Freed blocks go
# straight back to the allocator: the quarantine that delays their reuse (256 MiB by default)
# would fill over the first thousand shots and hide the program's own resident memory.
mkdir "$work/reports"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:print_suppressions=0:quarantine_size_mb=0:log_path=$work/reports/asan${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$work/reports/ubsan${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

sanitized=()
if grep -q __asan_init "$program"; then sanitized=(--sanitized); fi
echo "== soak: $shots shots in batches of $batch on a $size desktop ($program)"
status=0
python3 bench/soak.py --program "$program" --checker "$checker" --work "$work" --shots "$shots" \
  --batch "$batch" --width "${size%x*}" --height "${size#*x}" "${sanitized[@]}" || status=1
reports=("$work"/reports/*)
if [ -e "${reports[0]}" ]; then
  echo "sanitizer reports    ${#reports[@]}"
  for r in "${reports[@]}"; do
    echo "--- $(basename "$r")"
    head -n 60 "$r"
  done
  status=1
else
  echo "sanitizer reports    0"
fi
if [ $status -ne 0 ]; then
  echo "--- the program's output"
  tail -n 40 "$work/program.log" 2>/dev/null || true
  echo "soak FAILED"
fi
exit $status
