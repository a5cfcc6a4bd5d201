#!/usr/bin/env bash
# Saving the NAS form stores the password in a real Secret Service and nowhere else:
#   tools/shell-checks/keyring_nas_save.sh <nas_save_probe>
# Starts a private session bus with an unlocked gnome-keyring, saves through the NAS window,
# reads the password back with secret-tool and searches the configuration folder for it.
set -euo pipefail
probe=$(realpath "$1")
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/config" "$home/data" "$home/cache" "$home/run"
chmod 700 "$home/run"
# A private runtime folder too: the keyring daemon's control socket lives there, and a
# shared one would meet another test's daemon.
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
       XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run" PROBE="$probe"
exec dbus-run-session -- bash -c '
set -euo pipefail
echo -n test-unlock | gnome-keyring-daemon --unlock --components=secrets >/dev/null
password=" pw with spaces and \$HOME "
"$PROBE" "$XDG_CONFIG_HOME" " 127.0.0.1:9 " tester "$password"
stored=$(secret-tool lookup service com.tarnex.morvanel.nas account tester)
if [ "$stored" != "$password" ]; then
  echo "the keyring holds [$stored], not the typed password" >&2
  exit 1
fi
echo "keyring: password stored untrimmed"
if grep -rF -- "$password" "$XDG_CONFIG_HOME" || grep -rF -- "pw with spaces" "$XDG_CONFIG_HOME"; then
  echo "the configuration folder holds the password" >&2
  exit 1
fi
echo "configuration folder:"; find "$XDG_CONFIG_HOME" -type f -exec sh -c "echo \"== \$1\"; cat \"\$1\"" _ {} \;
'
