# SPDX-License-Identifier: MIT
# What the benchmarks on a headless Wayland session share, sourced by each: the session (a
# session script of tests/, run as "nobody" under root, since compositors refuse root), a copy of
# the program in it, and a cleanup that leaves nothing behind.
#
# bench_session NAME SCRIPT SIZE: sets `work` (the session's folder), `program` (the copy) and
# `as_user` (the command prefix that runs as the session's user); the program is taken from
# `build`. A function bench_before_session, where the benchmark defines one, runs once `work` is
# made and before the session starts, and may set `session_args`, further arguments of SCRIPT.
bench_session() {
  local name=$1 script=$2 size=$3
  local built="$build/app/pruvo-screenshot"
  [ -x "$built" ] || { echo "build $built first" >&2; exit 1; }
  work=$(mktemp -d "/tmp/pruvo-$name-bench-XXXXXX")
  as_user=()
  if [ "$(id -u)" = 0 ]; then
    chown 65534:65534 "$work"
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  fi
  session_pid=
  trap bench_cleanup EXIT
  trap 'exit 130' INT TERM
  session_args=()
  if declare -F bench_before_session >/dev/null; then bench_before_session; fi
  setsid "${as_user[@]}" bash "$script" "$work" "$size" "${session_args[@]}" >"$work/session.log" 2>&1 &
  session_pid=$!
  for _ in $(seq 600); do [ -f "$work/env" ] && break; sleep 0.05; done
  [ -f "$work/env" ] || { cat "$work/session.log" >&2; exit 1; }
  mkdir "$work/program"
  cp "$built" "$built-window.so" "$work/program/"
  [ "$(id -u)" = 0 ] && chown -R 65534:65534 "$work/program"
  program="$work/program/pruvo-screenshot"
}

bench_cleanup() {
  if [ -n "$session_pid" ]; then kill -TERM -- "-$session_pid" 2>/dev/null || true; fi
  wait 2>/dev/null || true
  # The session unmounts the document portal's file system as it ends; should it have been
  # killed first, the mount would keep the folder.
  if grep -qF " $work/run/doc " /proc/self/mountinfo; then
    umount -l "$work/run/doc" 2>/dev/null || fusermount3 -u -z "$work/run/doc" 2>/dev/null || true
  fi
  rm -rf "$work"
}

# bench_in_session COMMAND...: runs a command in the session, as its user, with its variables.
bench_in_session() {
  "${as_user[@]}" env -i PATH="$PATH" HOME="$work" $(cat "$work/env") QT_QPA_PLATFORM=wayland "$@"
}
