#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A headless labwc session for tests: its own session bus, PipeWire and a headless labwc (pixman
# renderer, no input devices) with its own configuration in FOLDER/labwc, and waybar at the
# bottom with its tray alone: labwc has no panel, and waybar's tray is the StatusNotifierWatcher
# the toolkit looks for, as a labwc user's panel would be. The desktop portal and its wlroots
# backend are started by the bus when first called.
#
# Usage: labwc-session.sh FOLDER [WIDTHxHEIGHT] [tray|notray] [nopointer|pointer]
# With "notray" no waybar runs. With "pointer" labwc runs in a window of its own Xvfb instead,
# whose pointer is the seat's (session_display in session-lib.sh).
# Runs until it is signalled; everything it started goes with it. Once the session answers it
# writes FOLDER/env with the variables a client needs (WAYLAND_DISPLAY, DBUS_SESSION_BUS_ADDRESS,
# XDG_RUNTIME_DIR, and LABWC_PID, through which `labwc --reconfigure` reaches it). labwc
# refuses to run as root: run this as an ordinary user.
set -uo pipefail
source "$(dirname "$0")/../support/session-lib.sh"
size=${2:-1920x1080}
session_words "${@:3}"
session_begin "$1" labwc
# What labwc sets for its own clients.
export XDG_CURRENT_DESKTOP=labwc:wlroots
session_display "$size" "$pointer"

# labwc's own key bindings, and the pointer does not move the focus.
mkdir -p "$folder/labwc"
cat >"$folder/labwc/rc.xml" <<CONFIG
<?xml version="1.0"?>
<labwc_config>
  <core><decoration>server</decoration></core>
  <focus><followMouse>no</followMouse></focus>
</labwc_config>
CONFIG

mkdir -p "$folder/waybar"
cat >"$folder/waybar/config" <<'CONFIG'
{
  "layer": "top",
  "position": "bottom",
  "height": 40,
  "modules-left": [],
  "modules-center": [],
  "modules-right": ["tray"],
  "tray": { "icon-size": 24, "spacing": 8 }
}
CONFIG
echo 'window#waybar { background: #404040; }' >"$folder/waybar/style.css"

# The wlroots backend takes the pictures; the portal offers them only with an Access backend,
# which GTK's gives.
session_portals wlr gtk
session_bus

pipewire >"$folder/pipewire.log" 2>&1 &
DISPLAY=$POINTER_DISPLAY labwc --config-dir "$folder/labwc" >"$folder/labwc.log" 2>&1 &
labwc_pid=$!
socket=$(session_wait_for_socket) ||
  { echo "labwc did not start" >&2; cat "$folder/labwc.log" >&2; exit 1; }
export WAYLAND_DISPLAY="$socket" LABWC_PID=$labwc_pid
# labwc sizes its outputs through the output management protocol alone.
wlr-randr --output "$output" --custom-mode "$size" --pos 0,0 >>"$folder/labwc.log" 2>&1 ||
  { echo "the output cannot be sized" >&2; cat "$folder/labwc.log" >&2; exit 1; }
# Services the bus starts (the portal, its backends) reach the compositor.
dbus-update-activation-environment WAYLAND_DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_TYPE \
  XDG_RUNTIME_DIR >>"$folder/dbus.log" 2>&1
if [ "$tray" = tray ]; then
  waybar -c "$folder/waybar/config" -s "$folder/waybar/style.css" >"$folder/waybar.log" 2>&1 &
  # Ready once the bar's tray watches for items.
  session_wait_for_tray
fi
session_ready WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR XDG_CURRENT_DESKTOP \
  XDG_SESSION_TYPE POINTER_DISPLAY LABWC_PID
wait "$labwc_pid"
