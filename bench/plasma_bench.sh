#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program on a headless Plasma session (KWin's virtual output, 1920 x 1080, a full-screen
# window of noise), against spectacle, each as a whole process, in one run:
#   --shot           pruvo-screenshot --shot started -> the running copy's complete BMP file
#   Print            the program's global shortcut fired through kglobalaccel -> complete BMP
#   spectacle        spectacle -b -n -f -o FILE started -> its process ends (the PNG written)
# once with KWin's own screenshots (the desktop entry authorises the copy) and once through the
# desktop portal (no entry). Medians of 9, after one shot that wakes the path.
# Usage: bench/plasma_bench.sh [build dir]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$(cd "${1:-build}" && pwd)
program="$build/app/pruvo-screenshot"
pattern="$build/tests/plasma/pruvo_pattern_window"
[ -x "$program" ] && [ -x "$pattern" ] || { echo "build $program and $pattern first" >&2; exit 1; }

source bench/headless_session.sh
bench_session plasma "$root/tests/plasma/plasma-session.sh" 1920x1080

for copy in kwin portal; do
  mkdir "$work/$copy"
  cp "$program" "$program-window.so" "$work/$copy/"
done
mkdir -p "$work/.local/share/applications"
cat >"$work/.local/share/applications/net.pruvo.ScreenShot.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Pruvo ScreenShot
Exec=$work/kwin/pruvo-screenshot
X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2
ENTRY
[ "$(id -u)" = 0 ] && chown -R 65534:65534 "$work"

bench_in_session python3 - "$work" "$pattern" "$root/bench" <<'PYTHON'
import os, statistics, subprocess, sys, time
work, pattern = sys.argv[1], sys.argv[2]
sys.path.insert(0, sys.argv[3])
from shot_timing import time_to_file
expected = 54 + 1920 * 1080 * 4
subprocess.run(["kbuildsycoca5", "--noincremental"], check=True, stdout=subprocess.DEVNULL,
               stderr=subprocess.DEVNULL)
window = subprocess.Popen([pattern], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
# KWin looks at its service cache again at most every 1.5 seconds; the window fades in.
time.sleep(2)

def timed_shot(shots, start_shot):
    return time_to_file(shots, expected, start_shot)

def spectacle():
    start = time.monotonic()
    subprocess.run(["spectacle", "-b", "-n", "-f", "-o", os.path.join(work, "spectacle.png")],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return (time.monotonic() - start) * 1000

results = {}
for copy in ("kwin", "portal"):
    program = os.path.join(work, copy, "pruvo-screenshot")
    shots = os.path.join(work, copy, "ScreenShots")
    app = subprocess.Popen([program], cwd=os.path.dirname(program), stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    try:
        time.sleep(2.5)
        shot = lambda: subprocess.Popen([program, "--shot"], stdout=subprocess.DEVNULL)
        press = lambda: subprocess.Popen(
            ["gdbus", "call", "--session", "--dest", "org.kde.kglobalaccel", "--object-path",
             "/component/pruvo_screenshot", "--method",
             "org.kde.kglobalaccel.Component.invokeShortcut", "print-screen"],
            stdout=subprocess.DEVNULL)
        timed_shot(shots, shot)
        times = {"--shot": [], "Print": [], "spectacle": []}
        for _ in range(9):
            time.sleep(0.3)
            times["--shot"].append(timed_shot(shots, shot))
            time.sleep(0.3)
            times["Print"].append(timed_shot(shots, press))
            time.sleep(0.3)
            times["spectacle"].append(spectacle())
        results[copy] = {k: statistics.median(v) for k, v in times.items()}
    finally:
        app.terminate()
        app.wait()
window.terminate()

for copy, label in (("kwin", "KWin's ScreenShot2"), ("portal", "the desktop portal")):
    r = results[copy]
    print(f"  through {label} (medians of 9):")
    print(f"    --shot -> complete BMP file        {r['--shot']:8.1f} ms"
          f"   {r['--shot'] / r['spectacle']:.2f}x spectacle")
    print(f"    Print (shortcut) -> complete BMP   {r['Print']:8.1f} ms"
          f"   {r['Print'] / r['spectacle']:.2f}x spectacle")
    print(f"    spectacle -b -n -f -o FILE         {r['spectacle']:8.1f} ms")
r = results["kwin"]
ratio = r["--shot"] / r["spectacle"]
print(f"  --shot / spectacle through ScreenShot2 = {ratio:.2f}"
      f"  (goal <= 0.35: {'meets' if ratio <= 0.35 else 'MISSES'})")
PYTHON
