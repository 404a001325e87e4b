#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A headless Wayland session for tests and benchmarks: its own session bus, PipeWire and a
# headless sway (pixman renderer, no input devices) with swaybar at the bottom, whose tray is the
# StatusNotifierWatcher the toolkit looks for. The desktop portal and its wlroots backend are
# started by the bus when first called.
#
# Usage: sway-session.sh FOLDER [WIDTHxHEIGHT] [tray|notray] [nopointer|pointer]
# With "notray" sway runs without its bar, so no tray watches for items until one is added.
# With "pointer" sway runs in a window of its own Xvfb instead, whose pointer (moved through
# XTest on POINTER_DISPLAY) is the seat's pointer; the X server draws its image, as a display's
# hardware cursor, so that it is in a picture only when the compositor is asked to draw it in.
# Runs until it is signalled; everything it started goes with it. Once the session answers it
# writes FOLDER/env with the variables a client needs (WAYLAND_DISPLAY, DBUS_SESSION_BUS_ADDRESS,
# SWAYSOCK, XDG_RUNTIME_DIR). sway refuses to run as root: run this as an ordinary user.
set -uo pipefail
source "$(dirname "$0")/../support/session-lib.sh"
size=${2:-1920x1080}
session_words "${@:3}"
session_begin "$1" sway
export XDG_CURRENT_DESKTOP=sway
session_display "$size" "$pointer"

cat >"$folder/sway.config" <<CONFIG
output $output resolution $size position 0 0
output * bg #204060 solid_color
default_border normal 2
focus_follows_mouse no
xwayland disable
CONFIG
bar='bar {
  position bottom
  height 40
  colors { background #404040 }
}'
[ "$tray" = notray ] || echo "$bar" >>"$folder/sway.config"

# The wlroots backend takes the pictures; the portal offers them only with an Access backend,
# which GTK's gives.
session_portals wlr gtk
session_bus

pipewire >"$folder/pipewire.log" 2>&1 &
DISPLAY=$POINTER_DISPLAY sway -c "$folder/sway.config" >"$folder/sway.log" 2>&1 &
sway_pid=$!
socket=$(session_wait_for_socket) ||
  { echo "sway did not start" >&2; cat "$folder/sway.log" >&2; exit 1; }
swaysock=$(ls "$folder"/run/sway-ipc.*."$sway_pid".sock 2>/dev/null | head -n 1)
for _ in $(seq 100); do
  [ -n "$swaysock" ] && break
  sleep 0.02
  swaysock=$(ls "$folder"/run/sway-ipc.*."$sway_pid".sock 2>/dev/null | head -n 1)
done
export WAYLAND_DISPLAY="$socket" SWAYSOCK="$swaysock"
# Services the bus starts (the portal, its backends) reach the compositor.
dbus-update-activation-environment WAYLAND_DISPLAY SWAYSOCK XDG_CURRENT_DESKTOP XDG_SESSION_TYPE \
  XDG_RUNTIME_DIR >>"$folder/dbus.log" 2>&1
# Ready once the bar's tray watches for items.
[ "$tray" = notray ] || session_wait_for_tray
session_ready WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS SWAYSOCK XDG_RUNTIME_DIR XDG_CURRENT_DESKTOP \
  XDG_SESSION_TYPE POINTER_DISPLAY
wait "$sway_pid"
