# SPDX-License-Identifier: MIT
# What the headless Wayland sessions for tests share, sourced by their scripts: the session's
# folders, its own session bus, the stop that takes everything along, and the file of variables
# a client needs.

# session_begin FOLDER: XDG_RUNTIME_DIR (0700) and HOME in FOLDER, and the stop on any exit.
session_begin() {
  folder=$1
  mkdir -p "$folder/run"
  chmod 700 "$folder/run"
  export XDG_RUNTIME_DIR="$folder/run" HOME="$folder"
  unset DISPLAY WAYLAND_DISPLAY SWAYSOCK
  trap session_stop EXIT TERM INT
}

# Everything started here goes with the session. The document portal, which the desktop portal
# wakes, mounts a FUSE file system at run/doc that outlives it and keeps the folder from being
# removed: it is unmounted here.
session_stop() {
  trap - EXIT INT
  trap '' TERM  # the group's signal is for the rest of it: this shell has more to do
  kill 0 2>/dev/null
  if grep -qF " $folder/run/doc " /proc/self/mountinfo; then
    fusermount3 -u -z "$folder/run/doc" 2>/dev/null || umount -l "$folder/run/doc" 2>/dev/null
  fi
  exit 0
}

# The session bus, in the folder; services it starts inherit this environment.
session_start_bus() {
  bus_address="unix:path=$folder/run/bus"
  dbus-daemon --session --nofork --address="$bus_address" >"$folder/dbus.log" 2>&1 &
  export DBUS_SESSION_BUS_ADDRESS="$bus_address"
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

# session_write_env NAME...: FOLDER/env with each variable's value, made whole in one step, so
# that whoever waits for it reads it complete.
session_write_env() {
  local name
  for name in "$@"; do echo "$name=${!name}"; done >"$folder/env.tmp"
  mv "$folder/env.tmp" "$folder/env"
}
