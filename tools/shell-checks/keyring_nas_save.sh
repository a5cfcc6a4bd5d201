#!/usr/bin/env bash
# Saving the NAS form stores the password in a real Secret Service and nowhere else:
#   tools/shell-checks/keyring_nas_save.sh <nas_save_probe>
# Runs in secret-session.sh's throw-away home, on its private session bus with an unlocked
# gnome-keyring (and no system bus), saves through the NAS window, reads the password back
# with secret-tool and searches the configuration folder for it.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
PROBE=$(realpath "$1")
export PROBE
sh "$here/../../tests/platform/data/secret-session.sh" keyring bash -c '
set -euo pipefail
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
