# SPDX-License-Identifier: MIT
# Sourced by the desktop benchmarks: a headless session of the tests' own, in a fresh folder,
# stopped and removed however the benchmark ends.
# bench_session SCRIPT SIZE: starts the session SCRIPT (tests/*/...-session.sh) at SIZE in the
# folder $work. Desktops refuse root, or run as a session does: under root the session runs as
# "nobody", and $as_user is the command prefix that runs a program as its user.
bench_session() {
  work=$(mktemp -d /tmp/pruvo-bench-XXXXXX)
  as_user=()
  if [ "$(id -u)" = 0 ]; then
    chown 65534:65534 "$work"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  fi
  session_pid=
  trap bench_session_stop EXIT
  trap 'exit 130' INT TERM
  setsid "${as_user[@]}" bash "$1" "$work" "$2" >"$work/session.log" 2>&1 &
  session_pid=$!
  for _ in $(seq 200); do [ -f "$work/env" ] && break; sleep 0.05; done
  [ -f "$work/env" ] || { cat "$work/session.log" >&2; exit 1; }
}

bench_session_stop() {
  if [ -n "$session_pid" ]; then kill -TERM -- "-$session_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  # The session unmounts the document portal's file system as it ends; should it have been
  # killed first, the mount would keep the folder.
  if grep -qF " $work/run/doc " /proc/self/mountinfo; then
    umount -l "$work/run/doc" 2>/dev/null || fusermount3 -u -z "$work/run/doc" 2>/dev/null || true
  fi
  rm -rf "$work"
}
