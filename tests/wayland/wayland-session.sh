#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A headless Wayland session for tests and benchmarks: its own session bus, PipeWire and a
# headless sway (pixman renderer, no input devices) with swaybar at the bottom, whose tray is the
# StatusNotifierWatcher the toolkit looks for. The desktop portal and its wlroots backend are
# started by the bus when first called.
#
# Usage: wayland-session.sh FOLDER [WIDTHxHEIGHT] [notray]
# With "notray" sway runs without its bar, so no tray watches for items until one is added.
# Runs until it is signalled; everything it started goes with it. Once the session answers it
# writes FOLDER/env with the variables a client needs (WAYLAND_DISPLAY, DBUS_SESSION_BUS_ADDRESS,
# SWAYSOCK, XDG_RUNTIME_DIR). sway refuses to run as root: run this as an ordinary user.
set -uo pipefail
folder=$1
size=${2:-1920x1080}
tray=${3:-tray}
if [ "$(id -u)" = 0 ]; then echo "wayland-session.sh: sway does not run as root" >&2; exit 2; fi
mkdir -p "$folder/run"
chmod 700 "$folder/run"
export XDG_RUNTIME_DIR="$folder/run" HOME="$folder"
export XDG_CURRENT_DESKTOP=sway XDG_SESSION_TYPE=wayland
export WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman
unset DISPLAY WAYLAND_DISPLAY SWAYSOCK

# Everything started here goes with the session. The document portal, which the desktop portal
# wakes, mounts a FUSE file system at run/doc that outlives it and keeps the folder from being
# removed: it is unmounted here.
stop_session() {
  trap - EXIT INT
  trap '' TERM  # the group's signal is for the rest of it: this shell has more to do
  kill 0 2>/dev/null
  if grep -qF " $folder/run/doc " /proc/self/mountinfo; then
    fusermount3 -u -z "$folder/run/doc" 2>/dev/null || umount -l "$folder/run/doc" 2>/dev/null
  fi
  exit 0
}
trap stop_session EXIT TERM INT

cat >"$folder/sway.config" <<CONFIG
output HEADLESS-1 resolution $size position 0 0
output * bg #204060 solid_color
default_border normal 2
focus_follows_mouse no
CONFIG
bar='bar {
  position bottom
  height 40
  colors { background #404040 }
}'
[ "$tray" = notray ] || echo "$bar" >>"$folder/sway.config"

address="unix:path=$folder/run/bus"
dbus-daemon --session --nofork --address="$address" >"$folder/dbus.log" 2>&1 &
export DBUS_SESSION_BUS_ADDRESS="$address"
for _ in $(seq 100); do [ -S "$folder/run/bus" ] && break; sleep 0.02; done

pipewire >"$folder/pipewire.log" 2>&1 &
sway -c "$folder/sway.config" >"$folder/sway.log" 2>&1 &
sway_pid=$!
socket=
for _ in $(seq 250); do
  for s in "$folder"/run/wayland-*; do
    [ -S "$s" ] && socket=$(basename "$s") && break 2
  done
  sleep 0.02
done
[ -n "$socket" ] || { echo "sway did not start" >&2; cat "$folder/sway.log" >&2; exit 1; }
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
for _ in $(seq 250); do
  [ "$tray" = notray ] && break
  gdbus introspect --session --dest org.kde.StatusNotifierWatcher \
    --object-path /StatusNotifierWatcher >/dev/null 2>&1 && break
  sleep 0.02
done
cat >"$folder/env.tmp" <<ENV
WAYLAND_DISPLAY=$socket
DBUS_SESSION_BUS_ADDRESS=$address
SWAYSOCK=$swaysock
XDG_RUNTIME_DIR=$folder/run
XDG_CURRENT_DESKTOP=sway
XDG_SESSION_TYPE=wayland
ENV
mv "$folder/env.tmp" "$folder/env"
wait "$sway_pid"
