#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The program on a headless GNOME session (gnome-shell, GNOME's portal), 1920 x 1080, against
# `gnome-screenshot -f FILE` as a whole process (its PNG complete when it exits), one after the
# other on the same screen, on two paths in one session:
#   the portal (the program's GNOME Shell extension installed but off, screenshots allowed):
#     `pruvo-screenshot --shot` as a whole process (-> the running copy -> the Screenshot portal ->
#     gnome-shell's PNG file -> the complete BMP file, when --shot exits); the goal is at most 0.6;
#   the extension (turned on, the program started again): `--shot` (-> the running copy -> the
#     extension -> gnome-shell's pixel rows in a memfd -> the complete BMP file), and Print (the key
#     through mutter's remote desktop, from the moment it is sent until the complete BMP file is
#     there); the goal is at most 0.35 each.
# Medians of 10 of each, after one shot that wakes the path (reported on its own).
# Usage: bench/gnome_bench.sh [build dir]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$(cd "${1:-build}" && pwd)
press_keys="$build/tests/gnome/gnome_press_keys"
extension_install="$build/gnome-extension/cmake_install.cmake"
for needed in "$press_keys" "$extension_install"; do
  [ -e "$needed" ] || { echo "build $needed first" >&2; exit 1; }
done
source bench/headless_session.sh

# The extension answers the program at one path: the copy the session runs.
bench_before_session() {
  cmake -DCMAKE_INSTALL_PREFIX="$work/extension" \
    -DPRUVO_GNOME_EXTENSION_PROGRAM="$work/program/pruvo-screenshot" \
    -P "$extension_install" >"$work/extension-install.log"
  chmod -R a+rX "$work/extension"
  session_args=("$work/extension" off)
}
bench_session gnome "$root/tests/gnome/gnome-session.sh" 1920x1080

bench_in_session python3 - "$work" "$press_keys" <<'PYTHON'
import os, statistics, subprocess, sys, time
work, press_keys = sys.argv[1:3]
program = os.path.join(work, "program", "pruvo-screenshot")
shots = os.path.join(work, "program", "ScreenShots")
expected = 54 + 1920 * 1080 * 4


def gdbus(*arguments):
    subprocess.run(["gdbus", "call", "--session", *arguments], check=True,
                   stdout=subprocess.DEVNULL)


def shot_files():
    return set(os.listdir(shots)) if os.path.isdir(shots) else set()


def complete_shot(before, start):
    """Waits for the one new, complete BMP file; the time from `start` until it is there, or
    None when none comes within 10 seconds."""
    deadline = start + 10
    while time.monotonic() < deadline:
        new = [os.path.join(shots, n) for n in shot_files() - before]
        if len(new) == 1 and os.path.getsize(new[0]) == expected:
            elapsed = (time.monotonic() - start) * 1000
            os.remove(new[0])
            return elapsed
        if len(new) > 1:
            sys.exit(f"one shot gave {new}")
        time.sleep(0.002)
    return None


def shot():
    before = shot_files()
    start = time.monotonic()
    subprocess.run([program, "--shot"], check=True)
    # --shot exits once the file is written.
    if len(shot_files() - before) != 1:
        sys.exit("--shot exited before its file was there")
    return complete_shot(before, start) or sys.exit("--shot wrote no complete BMP file")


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


def start_program():
    app = subprocess.Popen([program], cwd=os.path.dirname(program), stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    time.sleep(3)
    return app


def report(name, times, theirs, goal):
    missing = times.count(None)
    times = [t for t in times if t is not None]
    if missing:
        print(f"  {name:<40} no file for {missing} of {missing + len(times)}: MISSES")
    if not times:
        return
    o, t = statistics.median(times), statistics.median(theirs)
    print(f"  {name:<40} {o:8.1f} ms  (range {min(times):.0f}-{max(times):.0f})"
          f"  {o / t:.2f}x gnome-screenshot  (goal <= {goal}: {'meets' if o / t <= goal else 'MISSES'})")


def run(title, timed, goal):
    app = start_program()
    try:
        first = shot()
        times = {name: [] for name in timed}
        theirs = []
        for _ in range(10):
            for name, take in timed.items():
                time.sleep(0.3)
                times[name].append(take())
            time.sleep(0.3)
            theirs.append(gnome_screenshot())
    finally:
        app.terminate()
        app.wait()
    print(title)
    print(f"  first --shot -> BMP file (wakes the path)  {first:8.1f} ms")
    print(f"  gnome-screenshot -f FILE (median of 10)    {statistics.median(theirs):8.1f} ms"
          f"  (range {min(theirs):.0f}-{max(theirs):.0f})")
    for name in timed:
        report(name, times[name], theirs, goal)


# GNOME's answer to "may programs take screenshots", given as its "Allow" button gives it.
gdbus("--dest", "org.freedesktop.impl.portal.PermissionStore", "--object-path",
      "/org/freedesktop/impl/portal/PermissionStore", "--method",
      "org.freedesktop.impl.portal.PermissionStore.SetPermission", "screenshot", "true",
      "screenshot", "", "['yes']")
run("The Screenshot portal (the extension off):",
    {"--shot -> complete BMP (median of 10)": shot}, 0.6)

gdbus("--dest", "org.gnome.Shell", "--object-path", "/org/gnome/Shell", "--method",
      "org.gnome.Shell.Extensions.EnableExtension", "pruvo-screenshot@pruvo.net")
time.sleep(1)
# One remote desktop session for every press: a press is timed from the moment it is sent.
keys = subprocess.Popen([press_keys, "-"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                        text=True)
try:
    if keys.stdout.readline().strip() != "done":
        sys.exit("no remote desktop session")

    def print_key():
        before = shot_files()
        start = time.monotonic()
        keys.stdin.write("ff61\n")
        keys.stdin.flush()
        elapsed = complete_shot(before, start)
        keys.stdout.readline()
        return elapsed

    run("The program's GNOME Shell extension:",
        {"--shot -> complete BMP (median of 10)": shot,
         "Print -> complete BMP (median of 10)": print_key}, 0.35)
finally:
    keys.stdin.close()
    keys.wait()
PYTHON
