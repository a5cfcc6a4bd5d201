#!/usr/bin/env bash
# Installs what is missing, builds the helper and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# The same tree and settings as scripts/test.sh builds.
source scripts/build-tree.sh
cmake -S . -B "$build" -G Ninja "${flags[@]}"
cmake --build "$build" -j "$(nproc)" --target kestovar-helper
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then export QT_QPA_PLATFORM=offscreen; fi
exec ./build/src/kestovar-helper
