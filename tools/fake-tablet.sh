#!/usr/bin/env bash
# Plays a Kestovar tablet on this machine, so that the helper can be watched
# without one: starts an Avahi daemon restricted to the loopback interface
# (unless one runs already), advertises "_morvanel._tcp" there, and answers the
# helper's connections as the TLS pre-shared-key server a tablet is, with the
# key of the given pairing code. Everything the helper sends is printed, one
# line per message; lines typed on standard input go to the helper.
#
#   tools/fake-tablet.sh [-n NAME] [-s SALT] [-q] [-k] CODE
#     -n NAME  service name (default: fake-tablet)
#     -s SALT  PBKDF2 salt (default: the build's KEST_PAIRING_SALT default)
#     -q       quiet tablet: no ping every 10 s, so the helper drops the link
#              after 15 s of silence and connects again
#     -k       print only the kind of each message
#
# Needs root (the Avahi daemon registers on the system bus). The key is passed
# to openssl on its command line: use a throwaway code.
set -euo pipefail

here=$(dirname "$(readlink -f "$0")")
name=fake-tablet
salt=$(sed -n 's/^set(KEST_PAIRING_SALT "\([^"]*\)".*/\1/p' "$here/../cmake/BuildSettings.cmake")
ping=1
kinds=0
while getopts n:s:qk option; do
  case $option in
  n) name=$OPTARG ;;
  s) salt=$OPTARG ;;
  q) ping=0 ;;
  k) kinds=1 ;;
  *) sed -n '10,16p' "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -eq 1 ] || { sed -n '10,16p' "$0" >&2; exit 2; }

# The helper's own normalisation, for ASCII input: upper case, alphabet only.
code=$(printf %s "$1" | tr '[:lower:]' '[:upper:]' | tr -cd 'ABCDEFGHJKMNPQRSTUVWXYZ23456789')
[ ${#code} -eq 8 ] || { echo "fake-tablet: a pairing code has 8 characters of ABCDEFGHJKMNPQRSTUVWXYZ23456789" >&2; exit 2; }
key=$(openssl kdf -keylen 32 -kdfopt digest:SHA256 -kdfopt "pass:$code" -kdfopt "salt:$salt" \
  -kdfopt iter:200000 PBKDF2 | tr -d ':\n')
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

state=$(mktemp -d)
children=()
cleanup() {
  for pid in "${children[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ -e "$state/holder.pid" ] && "$here/avahi-loopback.sh" stop "$state" || true
  rm -rf "$state"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if avahi-daemon --check 2>/dev/null; then
  echo "fake-tablet: using the Avahi daemon that runs already" >&2
else
  "$here/avahi-loopback.sh" start "$state" $$
fi

avahi-publish -s "$name" _morvanel._tcp "$port" >&2 &
children+=($!)

# What goes to the helper: typed lines, and a ping every 10 s.
mkfifo "$state/to-helper"
if [ $ping = 1 ]; then
  (while sleep 10; do printf '%s\n' '{"v":1,"msg":{"ping":{}}}'; done >"$state/to-helper") &
  children+=($!)
fi
# A background job's standard input is /dev/null in a script: the script's own input is
# handed over on another descriptor.
exec 3<&0
(cat <&3 >"$state/to-helper") &
children+=($!)

echo "fake-tablet: \"$name\" on 127.0.0.1:$port for code ${code:0:4}-${code:4:4}" >&2
show() {
  if [ $kinds = 1 ]; then
    python3 -u -c '
import json, sys
for line in sys.stdin:
    try:
        print(next(iter(json.loads(line)["msg"])), flush=True)
    except Exception:
        print("(unreadable) " + line.rstrip("\n"), flush=True)
'
  else
    cat
  fi
}
# In the background, so that a signal ends the script (and its cleanup ends them).
mkfifo "$state/from-helper"
openssl s_server -accept "127.0.0.1:$port" -nocert -psk "$key" -psk_identity plorvane \
  -cipher PSK-AES128-GCM-SHA256 -tls1_2 -brief <"$state/to-helper" >"$state/from-helper" &
children+=($!)
show <"$state/from-helper" &
children+=($!)
wait
