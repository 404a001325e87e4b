# SPDX-License-Identifier: MIT
# What the headless sessions for tests and benchmarks share, sourced by each session script:
# a folder that is the session's home with its runtime folder inside, the session bus, the file
# that tells clients the session's variables, and a stop that takes everything along.

# session_words WORD...: the session script's words after its size: tray ("notray" without a
# tray) and pointer ("pointer" for a real pointer, else "nopointer").
session_words() {
  local word
  tray=tray pointer=nopointer
  for word; do
    case $word in
      notray) tray=notray ;;
      pointer) pointer=pointer ;;
    esac
  done
}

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

# session_display SIZE [pointer]: where the wlroots compositor draws, through its variables
# (WLR_BACKENDS and the rest), and the name of its output in $output. Headless, with no pointer;
# with "pointer", a window of its own Xvfb (WIDTHxHEIGHT), whose pointer (moved through XTest on
# POINTER_DISPLAY) is the seat's pointer, its image drawn by the X server as a display's hardware
# cursor: in a picture only when the compositor is asked to draw it in.
session_display() {
  export WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman
  if [ "${2:-}" = pointer ]; then
    Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp 3>"$folder/xdisplay" \
      >"$folder/xvfb.log" 2>&1 &
    for _ in $(seq 250); do [ -s "$folder/xdisplay" ] && break; sleep 0.02; done
    [ -s "$folder/xdisplay" ] || { echo "Xvfb did not start" >&2; cat "$folder/xvfb.log" >&2; exit 1; }
    export POINTER_DISPLAY=":$(cat "$folder/xdisplay")" WLR_BACKENDS=x11 WLR_X11_OUTPUTS=1
    output=X11-1
  else
    export POINTER_DISPLAY= WLR_BACKENDS=headless
    output=HEADLESS-1
  fi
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

# Waits up to five seconds for a StatusNotifierWatcher, the tray the toolkit looks for.
session_wait_for_tray() {
  for _ in $(seq 250); do
    gdbus introspect --session --dest org.kde.StatusNotifierWatcher \
      --object-path /StatusNotifierWatcher >/dev/null 2>&1 && return 0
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
