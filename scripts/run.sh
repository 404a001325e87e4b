#!/usr/bin/env bash
# Installs what is missing, builds and starts Pruvo ScreenShot.
# With a desktop ($DISPLAY set) the program starts there, in the tray.
# Without one, an embedded virtual desktop (Xvfb, openbox, a trayer panel) is started, the
# program starts on it, Print Screen is pressed once and the path of the file written is
# printed; everything started here stops when the script is interrupted.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPRUVO_BENCH=OFF >/dev/null
cmake --build build -j "$(nproc)" --target pruvo-screenshot
program="$(pwd)/build/app/pruvo-screenshot"

if [ -n "${DISPLAY:-}" ]; then
  exec "$program"
fi

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A free display number: no socket and no lock file.
n=50
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
export DISPLAY=":$n"
logs=$(mktemp -d /tmp/pruvo-run-XXXXXX)
Xvfb "$DISPLAY" -screen 0 1920x1080x24 -nolisten tcp -ac >"$logs/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox --sm-disable >"$logs/openbox.log" 2>&1 &
pids+=($!)
trayer --edge bottom --height 40 --SetDockType true --widthtype percent --width 100 \
  --transparent false --tint 0x404040 >"$logs/trayer.log" 2>&1 &
pids+=($!)
sleep 1

shots="$(dirname "$program")/ScreenShots"
before=$(ls "$shots" 2>/dev/null | wc -l)
"$program" >"$logs/program.log" 2>&1 &
pids+=($!)
sleep 2
xdotool keydown Print
sleep 0.05
xdotool keyup Print
for _ in $(seq 100); do
  [ "$(ls "$shots" 2>/dev/null | wc -l)" -gt "$before" ] && break
  sleep 0.1
done
newest=$(ls -t "$shots" 2>/dev/null | head -n 1)
if [ -z "$newest" ]; then
  echo "no shot was written; logs in $logs" >&2
  exit 1
fi
echo "Shot written: $shots/$newest"
echo "Pruvo ScreenShot runs on the virtual display $DISPLAY; press Ctrl+C to stop."
wait "${pids[3]}"
