# SPDX-License-Identifier: MIT
# What the headless sessions for tests and benchmarks share, sourced by each session script:
# a folder that is the session's home with its runtime folder inside, the session bus, the file
# that tells clients the session's variables, and a stop that takes everything along.

# session_begin FOLDER COMPOSITOR: the session's home and runtime folder; compositors refuse to
# run as root. Everything started from here on goes with the session when it is signalled.
session_begin() {
  folder=$1
  if [ "$(id -u)" = 0 ]; then echo "$2 does not run as root: run this as an ordinary user" >&2; exit 2; fi
  mkdir -p "$folder/run"
  chmod 700 "$folder/run"
  export XDG_RUNTIME_DIR="$folder/run" HOME="$folder" XDG_SESSION_TYPE=wayland
  unset DISPLAY WAYLAND_DISPLAY SWAYSOCK
  trap session_stop EXIT TERM INT
}

# The document portal, which the desktop portal wakes, mounts a FUSE file system at run/doc that
# outlives it and keeps the folder from being removed: it is unmounted here.
session_stop() {
  trap - EXIT INT
  trap '' TERM  # the group's signal is for the rest of it: this shell has more to do
  kill 0 2>/dev/null
  if grep -qF " $folder/run/doc " /proc/self/mountinfo; then
    fusermount3 -u -z "$folder/run/doc" 2>/dev/null || umount -l "$folder/run/doc" 2>/dev/null
  fi
  exit 0
}

# session_portals BACKEND...: the desktop portal takes only these of the installed backends
# (/usr/share/xdg-desktop-portal/portals/BACKEND.portal), as on that desktop; Debian's portal
# would otherwise fall back to any backend installed, another desktop's among them. Before
# session_bus, whose services inherit it.
session_portals() {
  local backend
  mkdir -p "$folder/portals"
  for backend in "$@"; do
    ln -sf "/usr/share/xdg-desktop-portal/portals/$backend.portal" "$folder/portals/"
  done
  export XDG_DESKTOP_PORTAL_DIR="$folder/portals"
}

# session_bus: the session bus, in the runtime folder; services it starts inherit what is
# exported now.
session_bus() {
  local address="unix:path=$folder/run/bus"
  dbus-daemon --session --nofork --address="$address" >"$folder/dbus.log" 2>&1 &
  export DBUS_SESSION_BUS_ADDRESS="$address"
  for _ in $(seq 100); do [ -S "$folder/run/bus" ] && break; sleep 0.02; done
}

# The Wayland socket the compositor made in run/, waited for up to five seconds.
session_wait_for_socket() {
  local s
  for _ in $(seq 250); do
    for s in "$folder"/run/wayland-*; do
      [ -S "$s" ] && [ "${s%.lock}" = "$s" ] && basename "$s" && return 0
    done
    sleep 0.02
  done
  return 1
}

# session_ready NAME...: writes FOLDER/env with the named variables as they are now, in one
# step, so that a client never reads half of it.
session_ready() {
  local name
  for name in "$@"; do echo "$name=${!name}"; done >"$folder/env.tmp"
  mv "$folder/env.tmp" "$folder/env"
}
