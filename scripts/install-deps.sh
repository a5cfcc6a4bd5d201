#!/usr/bin/env bash
# Installs every Debian 12 package the helper needs to build, run and test.
# Idempotent: skips apt entirely when everything is already present.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  # build speed: a fast linker and a compiler cache (the build uses both when present)
  mold ccache
  # Qt 6
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-image-formats-plugins libqt6svg6
  libgl1-mesa-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # crypto, discovery, secrets, storage
  libssl-dev openssl libavahi-client-dev avahi-daemon avahi-utils
  libsecret-1-dev gnome-keyring libsecret-tools dbus dbus-x11
  libsqlite3-dev sqlite3 libplist-dev
  # volume labels; loop-mounted images and network namespaces in the sampler tests
  libblkid-dev e2fsprogs util-linux mount iproute2
  # desktop integration
  libglib2.0-dev libglib2.0-bin gsettings-desktop-schemas shared-mime-info
  libxcb1-dev libxss-dev adwaita-icon-theme hicolor-icon-theme
  libtag1-dev libheif-dev libical-dev poppler-utils
  libpulse-dev pulseaudio-utils
  # independent references used by tests
  python3 python3-gi gir1.2-glib-2.0 desktop-file-utils jq icu-devtools xvfb
  imagemagick ffmpeg attr
  # real peers of the control tests: a sound server, D-Bus service mocks
  pulseaudio python3-dbusmock
  # a real MPRIS media player and its independent controller for the media tests
  mpv mpv-mpris playerctl
  # the extras' tools and their real peers: process list, ping, clipboard owners, a window
  # manager with an application in front, property-list fixtures
  procps iputils-ping xclip xdotool copyq openbox xterm libplist-utils
  # calendar, desktop picture and notice references
  python3-icalendar python3-dateutil tzdata imagemagick
  # the shell: Korean fonts, the Qt translation tools, a tray host for the screenshots, the
  # desktop-entry validator, a keyring with its command-line client, window tools
  fonts-nanum qt6-l10n-tools trayer desktop-file-utils gnome-keyring libsecret-tools xdotool x11-utils
  # the user's Downloads folder as the desktop sets it; GLib writes the recent-files fixtures
  xdg-user-dirs libglib2.0-0
  # a Wayland session: a compositor nested in Xvfb with XWayland beside it, a native Wayland
  # clipboard client, and Qt's Wayland plugin (which the helper chooses not to use there)
  weston xwayland wl-clipboard qt6-wayland
  # the threads' stacks of a helper that a test waited for in vain
  gdb
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
