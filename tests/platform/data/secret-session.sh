#!/bin/sh
# Runs a command against a private Secret Service, in a throw-away home, so
# tests never touch the user's keyring and can run in parallel.
#   secret-session.sh keyring <command...>  an unlocked gnome-keyring on a private session bus
#   secret-session.sh silent <command...>   a service that takes every call and never answers
#   secret-session.sh late <command...>     a service that answers nothing for 12 s, then at once
#   secret-session.sh locked <command...>   a locked service, unlocked by kest.test.StandIn.Unlock
#   secret-session.sh nobus <command...>    no session bus at all
set -eu
mode=$1
shift

if [ "${KEST_SECRET_SESSION_INSIDE:-}" != 1 ]; then
  root=$(mktemp -d)
  trap 'rm -rf "$root"' EXIT
  mkdir -m 700 "$root/run"
  export HOME="$root" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config" \
         XDG_CACHE_HOME="$root/cache" XDG_RUNTIME_DIR="$root/run"
  unset DISPLAY WAYLAND_DISPLAY GNOME_KEYRING_CONTROL
  if [ "$mode" = nobus ]; then
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$root/no-bus"
    "$@"
    exit
  fi
  KEST_SECRET_SESSION_INSIDE=1 dbus-run-session -- sh "$0" "$mode" "$@"
  exit
fi

case "$mode" in
  keyring) printf %s test | gnome-keyring-daemon --unlock --components=secrets >/dev/null ;;
  silent) /usr/bin/python3 "$(dirname "$0")/silent_secret_service.py" & ;;
  late) /usr/bin/python3 "$(dirname "$0")/standin_secret_service.py" late 12 & ;;
  locked) /usr/bin/python3 "$(dirname "$0")/standin_secret_service.py" locked & ;;
  *) echo "unknown mode $mode" >&2; exit 2 ;;
esac

# Wait (at most 10 s) until the service owns its name, so that the first call
# does not start a second daemon through bus activation.
tries=0
until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
      grep -q 'boolean true'; do
  tries=$((tries + 1))
  if [ "$tries" -gt 100 ]; then
    echo "the secret service did not start" >&2
    exit 97
  fi
  sleep 0.1
done
unset KEST_SECRET_SESSION_INSIDE
"$@"
