#!/usr/bin/env bash
# Starts and ends the built helper many times over, beside busy loops, to catch a start-up
# that hangs (run by hand, not by the suite):
#   tools/helper-start-stress.sh HELPER [STARTS] [AT_ONCE] [CORES]
# STARTS (default 2000) copies, AT_ONCE (default 16) at a time, all on CORES (a taskset
# list, default every core) beside one busy loop per core of CORES. Each copy runs in a
# private home and runtime folder (copies that shared one would ask each other to quit),
# with no display and no buses, and gets SIGTERM once it holds its name (its socket exists);
# it must then exit with status 0 within 2 s. Prints how each copy ended; a copy still
# running 30 s after SIGTERM counts as hung: the stacks of its threads are printed (gdb) and
# it is killed. Exits 1 when any copy failed.
set -euo pipefail

helper=$(realpath "${1:?the built kestovar-helper}")
starts=${2:-2000}
at_once=${3:-16}
cores=${4:-0-$(($(nproc) - 1))}

work=$(mktemp -d)
hogs=()
cleanup() {
  for hog in "${hogs[@]}"; do kill "$hog" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# alive PID: the process exists and is no zombie.
alive() {
  local state
  state=$(sed 's/.*) //; s/ .*//' "/proc/$1/stat" 2>/dev/null) || return 1
  [ "$state" != Z ]
}

stacks() { # PID LABEL
  echo "== copy $2 (process $1), its threads:"
  gdb -p "$1" -batch -nx -ex 'thread apply all bt' 2>&1 | grep -E '^(Thread |#)' || echo "(gdb printed no stacks)"
}

# one NUMBER: starts one copy and ends it; prints one word for how it ended.
one() {
  local n=$1 home pid status=0 deadline socket term_ns
  home=$(mktemp -d "$work/copy.XXXXXX")
  mkdir -p "$home"/{home,config,data,cache,runtime}
  chmod 700 "$home/runtime"
  socket="$home/runtime/com.tarnex.morvanel.helper.$(id -u)"
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    HOME="$home/home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
    XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/runtime" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$home/no-bus" DBUS_SYSTEM_BUS_ADDRESS="unix:path=$home/no-bus" \
    taskset -c "$cores" "$helper" >"$home/log" 2>&1 &
  pid=$!
  deadline=$((SECONDS + 60))
  until [ -S "$socket" ]; do
    if ! alive "$pid"; then
      wait "$pid" || status=$?
      echo "ended-before-holding-its-name(status-$status)"
      cat "$home/log" >>"$work/failures.txt"
      rm -rf "$home"
      return
    fi
    if ((SECONDS >= deadline)); then
      stacks "$pid" "$n" >>"$work/failures.txt"
      kill -9 "$pid"; wait "$pid" || true
      echo "held-no-name-within-60-s"
      rm -rf "$home"
      return
    fi
    sleep 0.02
  done
  kill -TERM "$pid"
  term_ns=$(date +%s%N)
  # Within 2 s is the goal; a copy still running after 30 s is taken as hung.
  while alive "$pid" && (($(date +%s%N) - term_ns < 30000000000)); do
    sleep 0.02
  done
  local took_ms=$((($(date +%s%N) - term_ns) / 1000000))
  if alive "$pid"; then
    stacks "$pid" "$n" >>"$work/failures.txt"
    kill -9 "$pid"; wait "$pid" || true
    echo "still-running-30-s-after-SIGTERM"
  else
    wait "$pid" || status=$?
    if [ "$status" != 0 ]; then
      echo "exited-with-status-$status"
      { echo "== copy $n exited with status $status:"; cat "$home/log"; } >>"$work/failures.txt"
    elif ((took_ms <= 2000)); then
      echo "exited-0-within-2-s"
    else
      echo "exited-0-after-2-s"
      echo "== copy $n exited 0 only ${took_ms} ms after SIGTERM" >>"$work/failures.txt"
    fi
  fi
  rm -rf "$home"
}
export -f one alive stacks
export work cores helper

# One busy loop per core the copies run on.
for core in $(taskset -c "$cores" sh -c 'grep Cpus_allowed_list /proc/self/status' | awk '{print $2}' | tr ',' ' '); do
  first=${core%-*} last=${core#*-}
  for ((c = first; c <= last; c++)); do
    taskset -c "$c" sh -c 'while :; do :; done' &
    hogs+=($!)
  done
done

echo "$starts starts, $at_once at once, on cores $cores beside ${#hogs[@]} busy loops"
started=$SECONDS
seq "$starts" | xargs -P "$at_once" -I{} bash -c 'one {}' >"$work/outcomes.txt"
echo "done in $((SECONDS - started)) s:"
sort "$work/outcomes.txt" | uniq -c
if [ -s "$work/failures.txt" ]; then
  cat "$work/failures.txt"
fi
[ "$(grep -vc '^exited-0-within-2-s$' "$work/outcomes.txt")" = 0 ]
