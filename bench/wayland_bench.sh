#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program on a headless Wayland session (sway, the desktop portal), 1920 x 1080:
#   Print through the desktop's binding (a virtual keyboard -> sway's bindsym ->
#   pruvo-screenshot --shot -> the running copy -> sway's screencopy into the program's memory
#   -> the complete BMP file), against grim writing the same screen to a file as a whole process.
#   Medians of 9 of each, after a first shot (reported on its own), with the screen's
#   background as a picture (or, with "plain", the session's one colour, which grim compresses
#   to almost nothing). The keyboard is made once, as a real one is (bench/print_key.py); wtype,
#   which makes one for each press, is timed on its own for comparison, as is the key with the
#   binding running `true`.
# Usage: bench/wayland_bench.sh [build dir] [plain]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$(cd "${1:-build}" && pwd)
background=${2:-picture}
source bench/headless_session.sh
bench_session wayland "$root/tests/sway/sway-session.sh" 1920x1080

bench_in_session python3 - "$work" "$background" "$root/bench" <<'PYTHON'
import os, statistics, struct, subprocess, sys, time, zlib
work, background = sys.argv[1], sys.argv[2]
sys.path.insert(0, sys.argv[3])
from print_key import PrintKey
from shot_timing import time_to_file, wait_for
program = os.path.join(work, "program", "pruvo-screenshot")
shots = os.path.join(work, "program", "ScreenShots")
width, height = 1920, 1080
expected = 54 + width * height * 4

# A background with detail in it, as a screen with text and pictures has: bands and noise.
rows = bytearray()
state = 12345
for y in range(height):
    rows.append(0)
    for x in range(width):
        state = (state * 1664525 + 1013904223) & 0xFFFFFFFF
        rows += bytes(((x * 7 + (state >> 29)) & 255, (y * 5) & 255, ((x ^ y) * 3) & 255))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
pattern = os.path.join(work, "pattern.png")
with open(pattern, "wb") as f:
    f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b""))
if background != "plain":
    subprocess.run(["swaymsg", "output", "*", "bg", pattern, "tile"], check=True,
                   stdout=subprocess.DEVNULL)
    time.sleep(1)

app = subprocess.Popen([program], cwd=os.path.dirname(program), stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
try:
    time.sleep(2)
    keyboard = PrintKey(os.environ["XDG_RUNTIME_DIR"], os.environ["WAYLAND_DISPLAY"])
    def wtype():
        subprocess.Popen(["wtype", "-k", "Print"])

    def bind(*command):
        subprocess.run(["swaymsg", "--", "bindsym", "Print", "exec", *command], check=True,
                       stdout=subprocess.DEVNULL)

    # The key and the binding alone: Print runs `touch`.
    marker = os.path.join(work, "marker")
    bind("touch", marker)
    def press_to_marker(press):
        if os.path.exists(marker):
            os.remove(marker)
        start = time.monotonic()
        press()
        return wait_for(lambda: os.path.exists(marker), start)
    key_alone = {}
    for name, press in (("keyboard", keyboard.press), ("wtype", wtype)):
        times = []
        for _ in range(9):
            times.append(press_to_marker(press))
            time.sleep(0.2)
        key_alone[name] = statistics.median(times)

    bind(program, "--shot")
    def press_to_file(press):
        return time_to_file(shots, expected, press)

    def grim():
        start = time.monotonic()
        subprocess.run(["grim", os.path.join(work, "grim.png")], check=True)
        return (time.monotonic() - start) * 1000

    first = press_to_file(keyboard.press)
    ours, ours_wtype, theirs = [], [], []
    for _ in range(9):
        time.sleep(0.3)
        ours.append(press_to_file(keyboard.press))
        time.sleep(0.3)
        theirs.append(grim())
        time.sleep(0.3)
        ours_wtype.append(press_to_file(wtype))
    o, w, t = statistics.median(ours), statistics.median(ours_wtype), statistics.median(theirs)
    print(f"  Print -> a binding running touch: keyboard {key_alone['keyboard']:.1f} ms,"
          f" wtype {key_alone['wtype']:.1f} ms")
    print(f"  first Print -> BMP file                     {first:8.1f} ms")
    print(f"  Print -> complete BMP file (median of 9)    {o:8.1f} ms")
    print(f"  the same, Print from wtype                  {w:8.1f} ms")
    print(f"  grim writing the screen (median of 9)       {t:8.1f} ms")
    print(f"  Print -> BMP / grim = {o / t:.2f}  (goal <= 0.5: {'meets' if o / t <= 0.5 else 'MISSES'});"
          f" from wtype {w / t:.2f}")
finally:
    app.terminate()
    app.wait()
PYTHON
