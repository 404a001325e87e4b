# Sourced by the run script and the program benchmark: starts a virtual desktop of the size $2
# (default 1920x1080x24; Xvfb on a free display with the further arguments in $XVFB_ARGS, openbox
# without its Print Screen bindings, a 40-pixel trayer panel at the bottom), logging into the
# folder $1. Exports DISPLAY and appends each process id to the
# caller's `pids` array, which the caller stops. Run from the project's root.
start_virtual_desktop() {
  local logs=$1 size=${2:-1920x1080x24} n=50
  # A free display number: no socket and no lock file.
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  export DISPLAY=":$n"
  # shellcheck disable=SC2086
  Xvfb "$DISPLAY" -screen 0 "$size" -nolisten tcp -ac ${XVFB_ARGS:-} >"$logs/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  sh tests/desktop/openbox-config.sh "$logs/openbox-rc.xml"
  openbox --sm-disable --config-file "$logs/openbox-rc.xml" >"$logs/openbox.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
  trayer --edge bottom --height 40 --SetDockType true --SetPartialStrut true --widthtype percent \
    --width 100 --transparent false --tint 0x404040 --expand true >"$logs/trayer.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do xprop -root _NET_SYSTEM_TRAY_S0 >/dev/null 2>&1 && break; sleep 0.1; done
  for _ in $(seq 100); do xdotool search --class trayer >/dev/null 2>&1 && break; sleep 0.1; done
}
