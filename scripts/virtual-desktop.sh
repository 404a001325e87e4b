# SPDX-License-Identifier: MIT
# Sourced by the run script, the benchmarks and the soak: starts a virtual desktop of $2
# (WIDTHxHEIGHT, 1920x1080 when not given; Xvfb on a free display with the further arguments in
# $XVFB_ARGS, openbox without its Print Screen bindings, a 40-pixel trayer panel at the bottom),
# logging into the folder $1. Exports
# DISPLAY and appends each process id to the caller's `pids` array; stop_virtual_desktop stops
# them. Run from the project's root.
start_virtual_desktop() {
  local logs=$1 size=${2:-1920x1080} n=50
  # A free display number: no socket and no lock file.
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  export DISPLAY=":$n"
  # shellcheck disable=SC2086
  Xvfb "$DISPLAY" -screen 0 "${size}x24" -nolisten tcp -ac ${XVFB_ARGS:-} >"$logs/xvfb.log" 2>&1 &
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

# Stops what start_virtual_desktop and the caller put in `pids`, the last started first.
stop_virtual_desktop() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
