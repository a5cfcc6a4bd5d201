#!/usr/bin/env bash
# The helper's tray icon and menu on a real X server: Xvfb with trayer as the tray host.
#   tools/shell-checks/tray_screenshot.sh <helper> <folder for the screenshots>
# Runs the helper in a private home, waits for its icon to be embedded, opens the menu with
# a click and saves tray.png (the icon) and menu.png (the open menu). Exit status 0 when the
# icon was embedded and the menu opened.
set -euo pipefail
. "$(dirname "$0")/private_home.sh"
out=$(realpath -m "$2")
mkdir -p "$out"

check_on_xvfb "$1" "$out" '
set -u
trayer --edge top --align right --widthtype request --height 28 --SetDockType true \
  --transparent false --tint 0xdddddd --expand false &
tray=$!
sleep 1
start_private_helper
helper=$!
icon=""
for _ in $(seq 1 50); do
  # The embedded icon: a small viewable window with the helper'\''s window class (the
  # first launch also opens the setup wizard, which is large).
  icon=$(xdotool search --classname "kestovar-helper" 2>/dev/null | while read -r w; do
    info=$(xwininfo -id "$w" 2>/dev/null) || continue
    width=$(sed -n "s/^ *Width: //p" <<<"$info")
    if grep -q "Map State: IsViewable" <<<"$info" && [ "${width:-999}" -le 64 ]; then echo "$w"; break; fi
  done)
  [ -n "$icon" ] && break
  sleep 0.2
done
status=0
if [ -z "$icon" ]; then
  echo "no tray icon was embedded" >&2
  status=1
else
  eval "$(xdotool getwindowgeometry --shell "$icon")"
  echo "tray icon window $icon at $X,$Y size ${WIDTH}x$HEIGHT"
  import -window root "$OUT/tray.png"
  # The menu is the helper'\''s window that appears with the click (the settings window may
  # be open already: the first launch shows it).
  before=$(xdotool search --onlyvisible --classname "kestovar-helper" 2>/dev/null | sort || true)
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3
  sleep 1
  after=$(xdotool search --onlyvisible --classname "kestovar-helper" 2>/dev/null | sort || true)
  menu=$(comm -13 <(echo "$before") <(echo "$after") | head -1)
  import -window root "$OUT/menu.png"
  if [ -z "$menu" ]; then
    echo "the menu did not open" >&2
    status=1
  else
    xwininfo -id "$menu" | grep -E "Width|Height"
  fi
fi
kill "$helper" "$tray" 2>/dev/null || true
wait "$helper" 2>/dev/null || true
exit $status
'
