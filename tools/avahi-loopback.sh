#!/usr/bin/env bash
# An Avahi daemon that speaks mDNS on the loopback interface only, for watching
# the helper without a tablet and for the discovery tests. Needs root (the
# daemon registers on the system bus); starts a system bus when none runs.
#
#   avahi-loopback.sh start DIR [OWNER_PID]   DIR keeps its config, log and pids;
#                                             everything is stopped once OWNER_PID
#                                             (default: the caller) has ended
#   avahi-loopback.sh restart DIR             the daemon goes away and comes back
#   avahi-loopback.sh stop-daemon DIR         the daemon alone goes away...
#   avahi-loopback.sh start-daemon DIR        ...and comes back
#   avahi-loopback.sh stop DIR
#
# Only one such daemon runs on the machine at a time: start waits for the
# previous user to stop.
set -euo pipefail

self=$(readlink -f "$0")
command=${1:?start, restart, stop-daemon, start-daemon or stop}
dir=${2:?state folder}
owner=${3:-$PPID}
case $dir in
/*) ;;
*) echo "avahi-loopback: DIR must be an absolute path" >&2; exit 2 ;;
esac
lock=/run/lock/kest-avahi-loopback.lock

bus_answers() {
  dbus-send --system --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetId >/dev/null 2>&1
}

wait_until() { # tries (0.1 s each), command...
  local tries=$1; shift
  for ((i = 0; i < tries; i++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

start_bus() {
  bus_answers && return 0
  mkdir -p /run/dbus
  rm -f /run/dbus/pid # left by a bus that is gone
  dbus-daemon --system --fork --print-pid >"$dir/dbus.pid"
  wait_until 50 bus_answers || { echo "avahi-loopback: the system bus does not answer" >&2; return 1; }
}

daemon_started() {
  grep -q 'Server startup complete' "$dir/avahi.log" 2>/dev/null
}

start_daemon() {
  if avahi-daemon --check 2>/dev/null; then
    echo "avahi-loopback: another avahi-daemon runs already; not starting a second one" >&2
    return 1
  fi
  : >"$dir/avahi.log"
  setsid avahi-daemon -f "$(dirname "$self")/avahi-loopback.conf" --no-drop-root --no-chroot --no-rlimits --no-proc-title \
    >>"$dir/avahi.log" 2>&1 </dev/null &
  echo $! >"$dir/avahi.pid"
  if ! wait_until 100 daemon_started; then
    echo "avahi-loopback: the daemon did not start:" >&2
    cat "$dir/avahi.log" >&2
    return 1
  fi
}

gone() { # pid: ended, or ended and not yet reaped by init
  ! kill -0 "$1" 2>/dev/null || [ "$(ps -o stat= -p "$1" | cut -c1)" = Z ]
}

stop_pid_file() { # file
  local file=$1 pid
  [ -s "$file" ] || return 0
  pid=$(cat "$file")
  rm -f "$file"
  kill "$pid" 2>/dev/null || return 0
  wait_until 50 gone "$pid" || kill -9 "$pid" 2>/dev/null || true
}

case $command in
start)
  mkdir -p "$dir"
  rm -f "$dir/locked" "$dir/busy" "$dir/released"
  # The lock holder doubles as a watchdog: when the owner ends without
  # stopping, it stops everything itself.
  setsid bash -c '
    exec 9>>"$0"
    flock -w 110 9 || { : >"$1/busy"; exit 1; }
    : >"$1/locked"
    while kill -0 "$2" 2>/dev/null && [ ! -e "$1/released" ]; do sleep 0.2; done
    [ -e "$1/released" ] || "$3" stop "$1" >/dev/null 2>&1
  ' "$lock" "$dir" "$owner" "$self" </dev/null >/dev/null 2>&1 &
  echo $! >"$dir/holder.pid"
  until [ -e "$dir/locked" ]; do
    [ -e "$dir/busy" ] && { echo "avahi-loopback: still in use elsewhere" >&2; exit 1; }
    sleep 0.1
  done
  start_bus
  start_daemon
  ;;
restart)
  stop_pid_file "$dir/avahi.pid"
  start_daemon
  ;;
stop-daemon)
  stop_pid_file "$dir/avahi.pid"
  ;;
start-daemon)
  start_daemon
  ;;
stop)
  stop_pid_file "$dir/avahi.pid"
  stop_pid_file "$dir/dbus.pid"
  : >"$dir/released"
  ;;
*)
  echo "usage: $0 start|restart|stop-daemon|start-daemon|stop DIR [OWNER_PID]" >&2
  exit 2
  ;;
esac
