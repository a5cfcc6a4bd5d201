#!/usr/bin/env bash
# Opening the helper again on a desktop with no tray: Xvfb with openbox as the window
# manager and no tray host, a paired helper in a private home.
#   tools/shell-checks/reopen_without_tray.sh <helper> [folder for a screenshot]
# The first copy (as at login) shows no window; a second start replaces it and shows the
# settings window "Kestovar Helper". Exit status 0 when that window is mapped, the first
# copy has ended and the second runs.
set -euo pipefail
. "$(dirname "$0")/private_home.sh"
out=""
[ -n "${2:-}" ] && out=$(realpath -m "$2")

check_on_xvfb "$1" "$out" '
set -u
# Paired (a code left in the preferences; there is no keyring) and set up.
printf "[General]\npairingCode=ABCD-EFGH\nsetupDone=true\n" > "$PRIVATE_HOME/config/Kestovar/helper.conf"
openbox >/dev/null 2>&1 &
wm=$!
settings() { xdotool search --onlyvisible --name "^Kestovar Helper\$" 2>/dev/null | head -1; }
ended() { ! kill -0 "$1" 2>/dev/null; }
socket="$PRIVATE_HOME/runtime/com.tarnex.morvanel.helper.$(id -u)"
status=0

start_private_helper
first=$!
for _ in $(seq 1 150); do [ -S "$socket" ] && break; sleep 0.1; done
sleep 0.5
if [ -n "$(settings)" ]; then
  echo "the first copy of a paired helper showed its settings window" >&2
  status=1
fi

start_private_helper
second=$!
window=""
for _ in $(seq 1 150); do
  window=$(settings)
  [ -n "$window" ] && ended "$first" && break
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "opening the helper again showed no settings window" >&2
  status=1
else
  xwininfo -id "$window" | grep -E "Map State|Width|Height"
  [ -n "$OUT" ] && mkdir -p "$OUT" && import -window root "$OUT/reopen.png"
fi
if ! ended "$first"; then
  echo "the first copy still runs" >&2
  status=1
fi
if ended "$second"; then
  echo "the second copy did not stay" >&2
  status=1
fi
kill "$first" "$second" "$wm" 2>/dev/null || true
wait "$first" "$second" 2>/dev/null || true
exit $status
'
