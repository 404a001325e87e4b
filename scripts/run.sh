#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs what building and running the program needs (debian12_program in scripts/lib.sh;
# the test command installs the desktops it tests on), builds and starts Pruvo ScreenShot.
# With a desktop ($DISPLAY set) the program starts there, in the tray.
# Without one, an embedded virtual desktop (Xvfb, openbox, a trayer panel) is started, the
# program starts on it, Print Screen is pressed once and the path of the file written is
# printed; everything started here stops when the script is interrupted.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh

install_packages "${debian12_program[@]}"
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target pruvo-screenshot
program="$(pwd)/build/app/pruvo-screenshot"

if [ -n "${DISPLAY:-}" ]; then
  exec "$program"
fi

. scripts/virtual-desktop.sh
pids=()
# The program, in `pids` too, stops first, the X server last.
trap stop_virtual_desktop EXIT
trap 'exit 130' INT TERM

logs=$(mktemp -d /tmp/pruvo-run-XXXXXX)
start_virtual_desktop "$logs"

shots="$(dirname "$program")/ScreenShots"
listing() { ls -1 "$shots" 2>/dev/null || true; }
before=$(listing)
"$program" >"$logs/program.log" 2>&1 &
program_pid=$!
pids+=("$program_pid")
# The program watches the key once its icon is in the panel.
for _ in $(seq 150); do
  xdotool search --onlyvisible --classname pruvo-screenshot >/dev/null 2>&1 && break
  kill -0 "$program_pid" 2>/dev/null || { echo "the program ended; logs in $logs" >&2; exit 1; }
  sleep 0.1
done
xdotool keydown Print
sleep 0.05
xdotool keyup Print
shot=""
for _ in $(seq 100); do
  shot=$(comm -13 <(echo "$before") <(listing) | head -n 1)
  [ -n "$shot" ] && break
  sleep 0.1
done
if [ -z "$shot" ]; then
  echo "no shot was written; logs in $logs" >&2
  exit 1
fi
sleep 0.2
echo "Shot written: $shots/$shot"
echo "Pruvo ScreenShot runs on the virtual display $DISPLAY; press Ctrl+C to stop."
wait "$program_pid"
