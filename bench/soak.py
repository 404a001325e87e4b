# SPDX-License-Identifier: MIT
"""Drives the soak (run by bench/soak.sh on a virtual desktop it has started).

Starts the program in a fresh folder, ticks every mark, and fires the shots through Print Screen
in batches: BMP, PNG and JPEG in turn, the window hidden for one round of the three and shown
for the next. After each batch it waits until the program has finished the batch's last shot,
has every file checked by the checker, keeps the names and deletes the files (10,000 full-screen
bitmaps would not fit on the disk). At the end it closes the window, so the program leaves
through its own exit and the leak check runs, and prints the figures.
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import time

from x_input import PrintKey, close_window

parser = argparse.ArgumentParser()
parser.add_argument("--program", required=True)
parser.add_argument("--checker", required=True)
parser.add_argument("--work", required=True)
parser.add_argument("--shots", type=int, default=10000)
parser.add_argument("--batch", type=int, default=100)
parser.add_argument("--width", type=int, default=1920)
parser.add_argument("--height", type=int, default=1080)
# Under AddressSanitizer the resident memory also holds the sanitizer's own bookkeeping, which
# grows by a few MiB over the first thousands of shots while the same run without it stays flat:
# the figures are shown, not judged.
parser.add_argument("--sanitized", action="store_true")
args = parser.parse_args()

KINDS = [(".bmp", "rdo_filetype_item0"), (".png", "rdo_filetype_item2"),
         (".jpg", "rdo_filetype_item1")]
MARKS = ["cb_includecursor", "cb_includetime", "cb_includedate", "cb_includecustomtext"]

key = PrintKey()


class Failed(Exception):
    pass


def wait_until(done, timeout, what, step=0.02):
    end = time.monotonic() + timeout
    while True:
        value = done()
        if value:
            return value
        if time.monotonic() > end:
            raise Failed(f"timed out waiting for {what}")
        time.sleep(step)


folder = os.path.join(args.work, "program")
os.makedirs(folder)
program_path = os.path.join(folder, "pruvo-screenshot")
shutil.copy2(args.program, program_path)
# The module the program loads from beside it.
shutil.copy2(args.program + "-window.so", folder)
shots_folder = os.path.join(folder, "ScreenShots")
dump_path = os.path.join(args.work, "widgets.txt")
log = open(os.path.join(args.work, "program.log"), "wb")
program = subprocess.Popen([program_path], cwd=folder, stdout=log, stderr=subprocess.STDOUT,
                           stdin=subprocess.DEVNULL,
                           env=dict(os.environ, PRUVO_WIDGET_DUMP=dump_path))
with open(os.path.join(args.work, "program.pid"), "w") as f:
    f.write(str(program.pid))


def alive():
    if program.poll() is not None:
        raise Failed(f"the program ended with status {program.returncode}")
    return True


def dump():
    """The program's widgets and tray icon, from its dump."""
    alive()
    try:
        os.remove(dump_path)
    except FileNotFoundError:
        pass
    program.send_signal(signal.SIGUSR1)
    wait_until(lambda: alive() and os.path.exists(dump_path), 10, "the widget dump", 0.01)
    widgets, tray, dialog = {}, None, None
    for line in open(dump_path, encoding="utf-8", errors="replace"):
        fields = line.rstrip("\n").split(" ")
        if fields[0] == "widget":
            widgets[fields[1]] = {"x": int(fields[7]), "y": int(fields[8]), "w": int(fields[5]),
                                  "h": int(fields[6]), "visible": fields[9] == "1",
                                  "checked": fields[11] == "1", "text": " ".join(fields[12:])}
        elif fields[0] == "window":
            widgets["window"] = {"id": int(fields[1])}
        elif fields[0] == "tray":
            tray = [int(v) for v in fields[1:5]]
        elif fields[0] == "dialog":
            dialog = line.rstrip("\n")
    if dialog:
        raise Failed(f"a box is open: {dialog}")
    return widgets, tray


def xdotool(*words):
    subprocess.run(["xdotool", *[str(w) for w in words]], check=True)


last_tray_click = 0.0


def click_tray():
    global last_tray_click
    # Two presses closer than the double-click interval would make a double click.
    time.sleep(max(0.0, last_tray_click + 0.6 - time.monotonic()))
    _, tray = dump()
    xdotool("mousemove", tray[0] + tray[2] // 2, tray[1] + tray[3] // 2, "click", 1)
    last_tray_click = time.monotonic()


def window_shown():
    return dump()[0]["btn_screenshot"]["visible"]


def show(visible):
    for _ in range(3):
        if window_shown() == visible:
            return
        click_tray()
        try:
            wait_until(lambda: window_shown() == visible, 3, "the window to show or hide", 0.1)
            time.sleep(0.2)
            return
        except Failed:
            pass
    raise Failed("the tray icon does not show or hide the window")


def check(name, on=True):
    """Sets a check box or radio button (the window is shown)."""
    for _ in range(3):
        w = dump()[0][name]
        if w["checked"] == on:
            return
        xdotool("mousemove", w["x"] + w["w"] // 2, w["y"] + w["h"] // 2, "click", 1)
        time.sleep(0.1)
    raise Failed(f"cannot set {name}")


def shown_count():
    """The shot count at the end of the name middle: the shots begun and finished."""
    return int(dump()[0]["edt_namedatetimenumber"]["text"].rsplit(" ", 1)[1])


def idle_resident_kib():
    """VmRSS with the window hidden, once the program has settled."""
    show(False)
    time.sleep(0.5)
    return resident_kib()


def resident_kib():
    for line in open(f"/proc/{program.pid}/status"):
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    raise Failed("no VmRSS")


# A space, the name middle (time, date, count), a space, the extension: no prefix, no suffix.
NAME = re.compile(r"^ (.+) (\d+) (\.\w+)$")
names = set()
counts = []
decode_failures = []
shots_fired = files_written = 0
rss_at_100 = None
shown_shots = 0
start = time.monotonic()
status = 1
try:
    wait_until(lambda: alive() and os.path.exists(dump_path), 60, "the program to start", 0.1)
    wait_until(lambda: dump()[1] is not None and dump()[1][2] > 0, 30, "the tray icon", 0.2)
    show(True)
    for mark in MARKS:
        check(mark)
    # The first 100 shots go through every kind once with the window hidden and once shown, so
    # that the memory read at shot 100 has met every kind of shot.
    warm = min(args.shots, 100)
    sizes = [warm // 6 + (1 if i < warm % 6 else 0) for i in range(6)]
    sizes += [args.batch] * ((args.shots - warm + args.batch - 1) // args.batch)
    for batch, size in enumerate(s for s in sizes if s):
        size = min(size, args.shots - shots_fired)
        extension, radio = KINDS[batch % 3]
        shown = (batch // 3) % 2 == 1
        show(True)
        check(radio)
        # The cursor image while hidden, the dot while shown.
        check("rdo_cursor_item1" if shown else "rdo_cursor_item0")
        show(shown)
        t_batch = time.monotonic()
        # Each press is held until its shot has created its file; the next press then waits in
        # the queue while that shot is written, so shots follow each other without a gap.
        for _ in range(size):
            before = len(os.listdir(shots_folder))
            key(True)
            shots_fired += 1
            wait_until(lambda: alive() and len(os.listdir(shots_folder)) > before, 30,
                       f"shot {shots_fired} to create its file", 0.0005)
            key(False)
        wait_until(lambda: shown_count() >= shots_fired, 60, "the batch's last shot", 0.05)
        t_shots = time.monotonic() - t_batch
        files = sorted(os.listdir(shots_folder))
        files_written += len(files)
        if shown:
            shown_shots += size
        result = subprocess.run([args.checker, str(args.width), str(args.height),
                                 *[os.path.join(shots_folder, f) for f in files]],
                                capture_output=True, text=True)
        failures = [l for l in result.stdout.splitlines() if l.startswith("FAIL")]
        if result.returncode != 0 and not failures:
            raise Failed(f"the checker failed: {result.stdout}{result.stderr}")
        decode_failures += failures
        for f in files:
            m = NAME.match(f)
            if not m or m.group(3) != extension:
                decode_failures.append(f"FAIL {f}: not a name of this batch")
            else:
                counts.append(int(m.group(2)))
            names.add(f)
            os.remove(os.path.join(shots_folder, f))
        if shots_fired >= 100 and rss_at_100 is None:
            rss_at_100 = idle_resident_kib()
        print(f"  {shots_fired:6d} shots  {extension} window {'shown ' if shown else 'hidden'}  "
              f"{len(files)} files  RSS {resident_kib() / 1024:.1f} MiB  "
              f"{time.monotonic() - start:.0f} s  ({t_shots / size * 1000:.0f} ms a shot)", flush=True)
    rss_end = idle_resident_kib()
    elapsed = time.monotonic() - start
    # Closing the window is the program's own way out; the leak check runs at its exit.
    show(True)
    close_window(dump()[0]["window"]["id"])
    try:
        exit_status = program.wait(60)
    except subprocess.TimeoutExpired:
        raise Failed("the program did not end when its window closed")

    distinct = len(names) == files_written and sorted(counts) == list(range(files_written))
    rss_at_100 = rss_at_100 or rss_end
    growth = (rss_end - rss_at_100) / 1024
    print(f"shots fired          {shots_fired} ({shown_shots} with the window shown)")
    print(f"files written        {files_written}")
    print(f"names distinct       {len(names)} names, counts 0 to {max(counts, default=-1)}: "
          f"{'yes' if distinct else 'NO'}")
    print(f"files not decoding   {len(decode_failures)}")
    for line in decode_failures[:20]:
        print("  " + line)
    print(f"RSS at shot 100      {rss_at_100 / 1024:.2f} MiB")
    flat = abs(growth) <= 1
    verdict = "not judged under the sanitizer" if args.sanitized else "meets" if flat else "MISSES"
    print(f"RSS at the end       {rss_end / 1024:.2f} MiB ({growth:+.2f} MiB; goal within 1 MiB: "
          f"{verdict})")
    print(f"exit status          {exit_status}")
    print(f"wall time            {elapsed:.0f} s for the shots ({elapsed / shots_fired * 1000:.1f} ms "
          f"a shot, batch changes included)")
    ok = (files_written == shots_fired and distinct and not decode_failures and exit_status == 0
          and (flat or args.sanitized))
    status = 0 if ok else 1
except Failed as e:
    print(f"soak failed after {shots_fired} shots: {e}", file=sys.stderr)
finally:
    if program.poll() is None:
        program.kill()
        program.wait()
sys.exit(status)
