# Sourced by the shell checks that run the helper on an X server of their own.

# check_on_xvfb HELPER OUT SCRIPT: runs the bash SCRIPT on a fresh Xvfb screen with HELPER
# (the helper's path), OUT and PRIVATE_HOME (an empty home for the helper) in its
# environment and start_private_helper defined; gives SCRIPT's exit status. The home is
# removed afterwards.
check_on_xvfb() {
  local status=0
  HELPER=$(realpath "$1")
  OUT=$2
  PRIVATE_HOME=$(mktemp -d)
  SHELL_CHECKS=$(dirname "$(realpath "${BASH_SOURCE[0]}")")
  export HELPER OUT PRIVATE_HOME SHELL_CHECKS
  mkdir -p "$PRIVATE_HOME"/{config/Kestovar,data,cache,runtime,home}
  chmod 700 "$PRIVATE_HOME/runtime"
  # The helper draws on this X server, not offscreen. The server never resets: by default it
  # does when its last client leaves (a tool the script ran), turning away the next one meanwhile.
  xvfb-run -a -s '-screen 0 1280x800x24 -nolisten tcp -noreset' \
    env -u QT_QPA_PLATFORM bash -c ". \"\$SHELL_CHECKS/private_home.sh\"; $3" || status=$?
  rm -rf "$PRIVATE_HOME"
  return $status
}

# start_private_helper [ARGUMENT...]: starts the helper in the background in the private
# home, with no session or system bus; $! is its process.
start_private_helper() {
  HOME="$PRIVATE_HOME/home" XDG_CONFIG_HOME="$PRIVATE_HOME/config" XDG_DATA_HOME="$PRIVATE_HOME/data" \
    XDG_CACHE_HOME="$PRIVATE_HOME/cache" XDG_RUNTIME_DIR="$PRIVATE_HOME/runtime" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$PRIVATE_HOME/no-bus" \
    DBUS_SYSTEM_BUS_ADDRESS="unix:path=$PRIVATE_HOME/no-bus" "$HELPER" "$@" &
}
