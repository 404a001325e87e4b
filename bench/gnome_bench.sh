#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program on a headless GNOME session (gnome-shell, GNOME's portal), 1920 x 1080, screenshots
# allowed: `pruvo-screenshot --shot` as a whole process (-> the running copy -> the Screenshot
# portal -> gnome-shell's PNG -> the complete BMP file, when --shot exits) against
# `gnome-screenshot -f FILE` as a whole process (its PNG complete when it exits), one after the
# other on the same screen. Medians of 10 of each, after one shot that wakes the portal (reported
# on its own); the ratio is the goal's (at most 0.6).
# Usage: bench/gnome_bench.sh [build dir]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$(cd "${1:-build}" && pwd)
source bench/headless_session.sh
bench_session gnome "$root/tests/gnome/gnome-session.sh" 1920x1080

bench_in_session python3 - "$work" <<'PYTHON'
import os, statistics, subprocess, sys, time
work = sys.argv[1]
program = os.path.join(work, "program", "pruvo-screenshot")
shots = os.path.join(work, "program", "ScreenShots")
expected = 54 + 1920 * 1080 * 4

# GNOME's answer to "may programs take screenshots", given as its "Allow" button gives it.
subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.impl.portal.PermissionStore",
                "--object-path", "/org/freedesktop/impl/portal/PermissionStore", "--method",
                "org.freedesktop.impl.portal.PermissionStore.SetPermission", "screenshot", "true",
                "screenshot", "", "['yes']"], check=True, stdout=subprocess.DEVNULL)
app = subprocess.Popen([program], cwd=os.path.dirname(program), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
try:
    time.sleep(3)

    def shot():
        before = set(os.listdir(shots)) if os.path.isdir(shots) else set()
        start = time.monotonic()
        subprocess.run([program, "--shot"], check=True)
        elapsed = (time.monotonic() - start) * 1000
        new = [os.path.join(shots, n) for n in set(os.listdir(shots)) - before]
        if len(new) != 1 or os.path.getsize(new[0]) != expected:
            sys.exit(f"--shot gave {new}, not one complete BMP file")
        os.remove(new[0])
        return elapsed

    def gnome_screenshot():
        path = os.path.join(work, "gnome-screenshot.png")
        if os.path.exists(path):
            os.remove(path)
        start = time.monotonic()
        subprocess.run(["gnome-screenshot", "-f", path], check=True)
        elapsed = (time.monotonic() - start) * 1000
        if not os.path.getsize(path):
            sys.exit("gnome-screenshot wrote nothing")
        return elapsed

    first = shot()
    ours, theirs = [], []
    for _ in range(10):
        time.sleep(0.3)
        ours.append(shot())
        time.sleep(0.3)
        theirs.append(gnome_screenshot())
    o, t = statistics.median(ours), statistics.median(theirs)
    print(f"  first --shot -> BMP file (wakes the portal)   {first:8.1f} ms")
    print(f"  --shot -> complete BMP file (median of 10)    {o:8.1f} ms"
          f"  (range {min(ours):.0f}-{max(ours):.0f})")
    print(f"  gnome-screenshot -f FILE (median of 10)       {t:8.1f} ms"
          f"  (range {min(theirs):.0f}-{max(theirs):.0f})")
    print(f"  --shot / gnome-screenshot = {o / t:.2f}  (goal <= 0.6: {'meets' if o / t <= 0.6 else 'MISSES'})")
finally:
    app.terminate()
    app.wait()
PYTHON
