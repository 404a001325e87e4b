#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a Windows test program under Wine on an X server of its own, whose root window is first
# painted with a known tile; the root's picture as the X server holds it (xwd) is handed to the
# program in PRUVO_ROOT_XWD, as a Windows path. The X server goes when the test ends.
#   one monitor (the default): an Xvfb of 320 x 240 at the depth given;
#   --two-monitors: the X server with its dummy video driver (Xvfb's monitors do not reach Wine
#     8, which reads RandR outputs and CRTCs), at depth 24: the primary output of 1024 x 768 and
#     one of 800 x 600 left of it, so that Wine's virtual screen starts left of the primary
#     monitor's origin (at -800, 0). It needs root, as a server with a video driver does;
#   --dpi N: Wine's resolution (LogPixels) set to N dots per inch for the run, and back after.
# The program learns the desktop's make-up from PRUVO_MONITORS and PRUVO_DPI.
# Usage: tests/windows/on_xvfb.sh [--two-monitors] [--dpi N] DEPTH PROGRAM [ARGUMENT...]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
monitors=1
dpi=96
while [ $# -gt 0 ]; do
  case $1 in
    --two-monitors) monitors=2 ;;
    --dpi) dpi=$2; shift ;;
    *) break ;;
  esac
  shift
done
depth=$1
shift
folder=$(mktemp -d /tmp/pruvo-wine-desktop-XXXXXX)
export WINEPREFIX=${WINEPREFIX:-$here/build-windows/wine-prefix}
server=""
cleanup() {
  wineserver --kill 2>/dev/null || true
  if [ "$dpi" != 96 ]; then
    "$here/scripts/wine-run.sh" reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f \
      >/dev/null 2>&1 || true
    wineserver --kill 2>/dev/null || true
  fi
  [ -z "$server" ] || kill "$server" 2>/dev/null || true
  [ -z "$server" ] || wait "$server" 2>/dev/null || true
  rm -rf "$folder"
}
trap cleanup EXIT

# The server picks a free display and tells its number once it is ready.
exec 3>"$folder/display"
if [ "$monitors" = 2 ]; then
  cat >"$folder/xorg.conf" <<CONF
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoEnableDevices" "false"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 32768
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  DefaultDepth 24
  SubSection "CapturePath"
    Depth 24
    Virtual 1824 768
  EndSubSection
EndSection
CONF
  mkdir "$folder/xorg.conf.d"
  Xorg -displayfd 3 -config "$folder/xorg.conf" -configdir "$folder/xorg.conf.d" \
    -logfile "$folder/xorg.log" -nolisten tcp -ac -noreset -novtswitch -sharevts \
    >"$folder/server.log" 2>&1 &
else
  Xvfb -displayfd 3 -screen 0 "320x240x$depth" -nolisten tcp -ac -noreset \
    >"$folder/server.log" 2>&1 &
fi
server=$!
exec 3>&-
for _ in $(seq 100); do
  [ -s "$folder/display" ] && break
  kill -0 "$server" 2>/dev/null || { cat "$folder/server.log" >&2; exit 1; }
  sleep 0.1
done
export DISPLAY=":$(head -n 1 "$folder/display")"
if [ "$monitors" = 2 ]; then
  xrandr --output DUMMY0 --mode 1024x768 --primary
  xrandr --addmode DUMMY1 800x600
  xrandr --output DUMMY1 --mode 800x600 --left-of DUMMY0
  xrandr --listmonitors | grep -q '^Monitors: 2' || { xrandr >&2; exit 1; }
fi

# A tile that differs left from right and top from bottom, in colours whose channels all differ:
# a mirrored, flipped or channel-swapped capture does not match.
cat >"$folder/tile.xbm" <<'TILE'
#define tile_width 16
#define tile_height 8
static unsigned char tile_bits[] = {
  0x01, 0x00, 0x03, 0x00, 0x07, 0x80, 0x0f, 0xc0, 0x1f, 0xe0, 0x3f, 0x00, 0x7f, 0x0f, 0xff, 0x00};
TILE
xsetroot -bitmap "$folder/tile.xbm" -fg '#ff8020' -bg '#1040c0'
xwd -root -silent -out "$folder/root.xwd"

# Wine's desktop takes its screen from the display of the server's first program: a server
# still running for another display (or for none) is ended first, and this one after the test.
# The tests of the prefix run one at a time (RUN_SERIAL).
wineserver --kill 2>/dev/null || true
if [ "$dpi" != 96 ]; then
  "$here/scripts/wine-run.sh" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD \
    /d "$dpi" /f >/dev/null
  # Read when the Wine server starts.
  wineserver --kill 2>/dev/null || true
fi
export PRUVO_ROOT_XWD="Z:$folder/root.xwd" PRUVO_MONITORS=$monitors PRUVO_DPI=$dpi
status=0
"$here/scripts/wine-run.sh" "$@" || status=$?
exit "$status"
