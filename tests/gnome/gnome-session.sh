#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A headless GNOME session for tests and benchmarks: gnome-shell with a virtual monitor, its own
# session bus, and a private, empty system bus (the shell asks logind there when the machine has
# seats; an empty bus is answer enough). The desktop portal has GNOME's own backends. Banners
# are off, so that no notification comes and goes between two pictures of the screen.
#
# Usage: gnome-session.sh FOLDER [WIDTHxHEIGHT [PREFIX [on|off]]]
# PREFIX: where the program's extension is installed (PREFIX/share/gnome-shell/extensions); the
# shell finds it there, and it is on from the start unless "off" follows.
# Runs until it is signalled; everything it started goes with it. Once the shell has started,
# takes screenshots and shows the desktop (it starts in the overview), it writes FOLDER/env with
# the variables a client needs.
set -uo pipefail
source "$(dirname "$0")/../support/session-lib.sh"
size=${2:-1920x1080}
extension_prefix=${3:-}
extension_state=${4:-on}
session_begin "$1" gnome-shell
export XDG_CURRENT_DESKTOP=GNOME WAYLAND_DISPLAY=wayland-0
if [ -n "$extension_prefix" ]; then
  export XDG_DATA_DIRS="$extension_prefix/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
fi

session_portals gnome gnome-shell

cat >"$folder/system-bus.conf" <<CONFIG
<busconfig>
  <type>system</type>
  <listen>unix:path=$folder/run/system-bus</listen>
  <policy context="default">
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
CONFIG
dbus-daemon --nofork --config-file="$folder/system-bus.conf" >"$folder/system-bus.log" 2>&1 &
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$folder/run/system-bus"
session_bus
gsettings set org.gnome.desktop.notifications show-banners false
if [ -n "$extension_prefix" ] && [ "$extension_state" = on ]; then
  gsettings set org.gnome.shell enabled-extensions "['pruvo-screenshot@pruvo.net']"
fi

# gnome-screenshot, the tests' reference picture, calls the shell's own screenshot interface,
# which GNOME 50 answers for the media keys and GNOME's portal alone (48 answered gnome-screenshot
# too): there the shell runs in its unsafe mode, which lets every caller of the shell's own
# interfaces through. The program calls none of them: its extension checks its callers itself,
# and the portal asks the user as ever.
unsafe=()
[ "$(gnome-shell --version | sed -E 's/[^0-9]*([0-9]+).*/\1/')" -le 48 ] || unsafe=(--unsafe-mode)
# The shell is a display server, not a client: it must not see the display it is to make.
env -u WAYLAND_DISPLAY gnome-shell "${unsafe[@]}" --headless --wayland --no-x11 \
  --wayland-display="$WAYLAND_DISPLAY" --virtual-monitor "$size" >"$folder/shell.log" 2>&1 &
shell_pid=$!
started() {
  [ -S "$folder/run/$WAYLAND_DISPLAY" ] && grep -q "GNOME Shell started at" "$folder/shell.log" &&
    gdbus introspect --session --dest org.gnome.Shell --object-path /org/gnome/Shell/Screenshot \
      >/dev/null 2>&1
}
# GNOME 48 starts its calendar server, online accounts and volume monitors first: on a loaded
# machine the shell takes well over half a minute.
for _ in $(seq 1200); do
  started && break
  kill -0 "$shell_pid" 2>/dev/null || break
  sleep 0.05
done
started || { echo "gnome-shell did not start" >&2; tail -n 40 "$folder/shell.log" >&2; exit 1; }
# Services the bus starts from now on (the portal, its backends) reach the shell.
dbus-update-activation-environment WAYLAND_DISPLAY >>"$folder/dbus.log" 2>&1
shell_call() {
  gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell "$@"
}
shell_call --method org.freedesktop.DBus.Properties.Set org.gnome.Shell OverviewActive '<false>' \
  >/dev/null
for _ in $(seq 100); do
  shell_call --method org.freedesktop.DBus.Properties.Get org.gnome.Shell OverviewActive |
    grep -q false && break
  sleep 0.05
done
session_ready WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS DBUS_SYSTEM_BUS_ADDRESS XDG_RUNTIME_DIR \
  XDG_CURRENT_DESKTOP XDG_SESSION_TYPE XDG_DESKTOP_PORTAL_DIR
wait "$shell_pid"
