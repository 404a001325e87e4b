#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program as it runs on a 1920 x 1080 virtual desktop (Xvfb, openbox, a trayer panel):
#   - the CPU time it uses while idle and hidden for 10 seconds, Print Screen poll included;
#   - the time from the Print Screen key's release (and from its press, which starts the shot)
#     to the complete BMP file, over 15 presses of 5 ms, beside BM_WholeBmpShot (capture and
#     write without the window) and BM_PlainWrite (one write of the file's bytes from memory)
#     measured in the same run.
# Usage: bench/program_bench.sh [build dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
program="$build/app/pruvo-screenshot"
for f in "$program" "$build/bench/bench_capture" "$build/bench/paint_root"; do
  [ -x "$f" ] || { echo "build $f first" >&2; exit 1; }
done

work=$(mktemp -d /tmp/pruvo-program-bench-XXXXXX)
. scripts/virtual-desktop.sh
pids=()
cleanup() {
  stop_virtual_desktop
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

export XAUTHORITY=/dev/null HOME="$work" XDG_RUNTIME_DIR="$work"
start_virtual_desktop "$work"
"$build/bench/paint_root"

mkdir "$work/program"
cp "$program" "$program-window.so" "$work/program/"
"$work/program/pruvo-screenshot" >"$work/program.log" 2>&1 &
program_pid=$!
pids+=($program_pid)
for _ in $(seq 100); do xdotool search --classname pruvo-screenshot >/dev/null 2>&1 && break; sleep 0.1; done
sleep 2

echo "== idle and hidden for 10 s"
python3 - "$program_pid" <<'EOF'
import os, sys, time
pid = sys.argv[1]
tick = os.sysconf("SC_CLK_TCK")
def cpu():
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / tick  # utime + stime
def wakeups():
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("voluntary_ctxt_switches"):
            return int(line.split()[1])
c0, w0, t0 = cpu(), wakeups(), time.monotonic()
time.sleep(10)
c1, w1, t1 = cpu(), wakeups(), time.monotonic()
share = (c1 - c0) / (t1 - t0) * 100
print(f"  CPU time {c1 - c0:.2f} s in {t1 - t0:.1f} s = {share:.2f}% of one core "
      f"(goal < 1%: {'meets' if share < 1 else 'MISSES'}); {(w1 - w0) / (t1 - t0):.0f} wake-ups/s")
EOF

echo "== Print Screen released -> complete BMP file (1920 x 1080, 32 bits)"
python3 - "$work/program/ScreenShots" >"$work/latency.txt" <<'EOF'
import os, statistics, sys, time
sys.path.insert(0, "bench")
from x_input import PrintKey
folder = sys.argv[1]
expected = 54 + 1920 * 1080 * 4
key = PrintKey()

from_press, from_release = [], []
missed = 0
while len(from_press) < 15:
    before = set(os.listdir(folder))
    pressed = key(True)
    released = done = None
    # Watched from the press on: a shot may be complete before the key goes up.
    while done is None and time.monotonic() - pressed < 2:
        if released is None and time.monotonic() - pressed >= 0.005:
            released = key(False)  # a short press: the 1 ms poll sees it down
        for name in set(os.listdir(folder)) - before:
            try:
                if os.stat(os.path.join(folder, name)).st_size == expected:
                    done = time.monotonic()
                    shot = os.path.join(folder, name)
            except FileNotFoundError:
                pass
        time.sleep(0.0002)
    if released is None:
        time.sleep(max(0.0, pressed + 0.005 - time.monotonic()))
        released = key(False)
    if done is None:
        # Released before any poll saw it down (a busy machine): such a press is lost.
        missed += 1
        if missed > 15:
            sys.exit("presses keep getting lost")
        continue
    from_press.append((done - pressed) * 1000)
    from_release.append((done - released) * 1000)
    # As the bare shot rewrites one file, the shots measured do not pile up in the page cache.
    time.sleep(0.05)
    os.remove(shot)
    time.sleep(0.3)
print(f"{statistics.median(from_release):.2f} {statistics.median(from_press):.2f} {missed}")
EOF
read -r release press missed <"$work/latency.txt"

"$build/bench/bench_capture" --benchmark_filter='^BM_(WholeBmpShot|PlainWrite)/' --benchmark_format=json \
  --benchmark_min_time=1 --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  >"$work/capture.json" 2>/dev/null
python3 - "$work/capture.json" "$release" "$press" "$missed" <<'EOF'
import json, sys
data = json.load(open(sys.argv[1]))
def median(name):
    return next(b["real_time"] for b in data["benchmarks"]
                if b.get("aggregate_name") == "median" and b["name"].startswith(name + "/"))
bare = median("BM_WholeBmpShot")
plain = median("BM_PlainWrite")
release, press, missed = float(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4])
ratio = release / bare
print(f"  release -> file (median of 15)   {release:8.2f} ms  (below 0: complete before the release)")
print(f"  press -> file (median of 15)     {press:8.2f} ms  ({missed} presses lost to a busy machine)")
print(f"  BM_WholeBmpShot (median)         {bare:8.2f} ms")
print(f"  release -> file / BM_WholeBmpShot = {ratio:.3f}  (goal < 1.5: {'meets' if ratio < 1.5 else 'MISSES'})")
# The shot starts when the key goes down, so the press is the stricter starting point.
print(f"  press -> file / BM_WholeBmpShot   = {press / bare:.3f}  (goal < 1.5: {'meets' if press / bare < 1.5 else 'MISSES'})")
# Against a plain write of the file's bytes from memory, the floor of any BMP shot.
print(f"  BM_PlainWrite (median)           {plain:8.2f} ms")
print(f"  release -> file / BM_PlainWrite   = {release / plain:.3f}  (goal <= 1.5: {'meets' if release / plain <= 1.5 else 'MISSES'})")
print(f"  press -> file / BM_PlainWrite     = {press / plain:.3f}")
EOF
