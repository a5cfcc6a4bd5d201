#!/bin/sh
# Runs a command against a private Secret Service, in a throw-away home, so
# tests never touch the user's keyring and can run in parallel.
#   secret-session.sh keyring <command...>  an unlocked gnome-keyring on a private session bus
#   secret-session.sh silent <command...>   a service that takes every call and never answers
#   secret-session.sh late <command...>     a service that answers nothing for 12 s, then at once
#   secret-session.sh locked <command...>   a locked service, unlocked by kest.test.StandIn.Unlock
#   secret-session.sh nobus <command...>    no session bus at all
# The command runs in the throw-away home (HOME and the XDG folders point into it), which
# goes when the command ends.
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
  # No system bus either: gnome-keyring connects to the system bus when one answers, and
  # GDBus ends a process whose bus goes away, so a test that stops its own system bus
  # (tools/avahi-loopback.sh does where none runs) would end this keyring with it.
  export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$root/no-system-bus"
  if [ "$mode" = nobus ]; then
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$root/no-bus"
    "$@"
    exit
  fi
  # A session bus that starts no service by itself (no service folders): a call that finds
  # no keyring fails with its reason instead of starting a second, locked daemon.
  cat >"$root/session-bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$root/run</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
  KEST_SECRET_SESSION_INSIDE=1 dbus-run-session --config-file="$root/session-bus.conf" -- sh "$0" "$mode" "$@"
  exit
fi


# wait_until WHAT COMMAND...: waits (at most 30 s, which only a fault reaches) until COMMAND
# succeeds; otherwise says what it waited for and fails.
wait_until() {
  what=$1
  shift
  deadline=$(($(date +%s) + 30))
  until "$@"; do
    if [ "$(date +%s)" -ge "$deadline" ]; then
      echo "secret-session: not within 30 s: $what" >&2
      exit 97
    fi
    sleep 0.1
  done
}

bus_call() {
  dbus-send --session --print-reply --reply-timeout=5000 "$@" 2>/dev/null
}

owns_name() {
  bus_call --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner \
    string:org.freedesktop.secrets | grep -q 'boolean true'
}

login_unlocked() {
  bus_call --dest=org.freedesktop.secrets /org/freedesktop/secrets/collection/login \
    org.freedesktop.DBus.Properties.Get string:org.freedesktop.Secret.Collection string:Locked |
    grep -q 'boolean false'
}

service_pid() {
  bus_call --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.GetConnectionUnixProcessID \
    string:org.freedesktop.secrets | awk '/uint32/ { print $2 }'
}

case "$mode" in
  keyring)
    printf %s test | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    wait_until "the keyring owns org.freedesktop.secrets" owns_name
    wait_until "the keyring's login collection exists and is unlocked" login_unlocked
    ;;
  silent)
    /usr/bin/python3 "$(dirname "$0")/silent_secret_service.py" &
    wait_until "the silent service owns org.freedesktop.secrets" owns_name
    ;;
  late)
    /usr/bin/python3 "$(dirname "$0")/standin_secret_service.py" late 12 &
    wait_until "the late stand-in owns org.freedesktop.secrets" owns_name
    ;;
  locked)
    /usr/bin/python3 "$(dirname "$0")/standin_secret_service.py" locked &
    wait_until "the locked stand-in owns org.freedesktop.secrets" owns_name
    ;;
  *) echo "unknown mode $mode" >&2; exit 2 ;;
esac
service=$(service_pid)
unset KEST_SECRET_SESSION_INSIDE
status=0
"$@" || status=$?
# The service ends before its home is removed, so that nothing of it is left behind.
if [ -n "$service" ] && kill "$service" 2>/dev/null; then
  # Gone, or a zombie waiting for whoever reaps it.
  gone() { [ "$(sed 's/.*) //; s/ .*//' "/proc/$service/stat" 2>/dev/null || echo Z)" = Z ]; }
  wait_until "the secret service (process $service) ended" gone
fi
exit "$status"
