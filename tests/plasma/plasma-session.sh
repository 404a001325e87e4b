#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A headless KDE Plasma session for tests and benchmarks: its own session bus, KWin on its
# virtual backend (no input devices), kded for the tray's StatusNotifierWatcher, and the desktop
# portal with KDE's backend alone, started by the bus when first called.
#
# Usage: plasma-session.sh FOLDER [WIDTHxHEIGHT]
# Runs until it is signalled; everything it started goes with it. Once the session answers it
# writes FOLDER/env with the variables a client needs. Run it as an ordinary user, as a session
# runs.
set -uo pipefail
source "$(dirname "$0")/../support/session-lib.sh"
size=${2:-1920x1080}
session_begin "$1" kwin_wayland
export XDG_CURRENT_DESKTOP=KDE

# The installed KWin carries a file capability that a container may not grant, and then it
# cannot be started at all: a copy has none.
mkdir -p "$folder/bin"
cp /usr/bin/kwin_wayland "$folder/bin/kwin_wayland"
session_portals kde
session_bus

"$folder/bin/kwin_wayland" --virtual --width "${size%x*}" --height "${size#*x}" --no-lockscreen \
  --socket wayland-0 >"$folder/kwin.log" 2>&1 &
kwin_pid=$!
socket=$(session_wait_for_socket) ||
  { echo "KWin did not start" >&2; cat "$folder/kwin.log" >&2; exit 1; }
export WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland
# Services the bus starts (the portal and its backend, kded, kglobalaccel) reach the compositor.
dbus-update-activation-environment WAYLAND_DISPLAY QT_QPA_PLATFORM XDG_CURRENT_DESKTOP \
  XDG_SESSION_TYPE XDG_RUNTIME_DIR XDG_DESKTOP_PORTAL_DIR >>"$folder/dbus.log" 2>&1
for _ in $(seq 250); do
  gdbus introspect --session --dest org.kde.KWin --object-path /KWin >/dev/null 2>&1 && break
  sleep 0.02
done
# kded, started by its first call, holds the StatusNotifierWatcher: a session's start-up asks it
# for its modules; here only the tray's is loaded.
gdbus call --session --dest org.kde.kded5 --object-path /kded \
  --method org.kde.kded5.loadModule statusnotifierwatcher >>"$folder/dbus.log" 2>&1
for _ in $(seq 250); do
  gdbus introspect --session --dest org.kde.StatusNotifierWatcher \
    --object-path /StatusNotifierWatcher >/dev/null 2>&1 && break
  sleep 0.02
done
session_ready WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS XDG_RUNTIME_DIR XDG_CURRENT_DESKTOP \
  XDG_SESSION_TYPE
wait "$kwin_pid"
