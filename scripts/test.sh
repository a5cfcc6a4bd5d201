#!/usr/bin/env bash
# Installs what is missing, builds the helper and its tests, and runs the whole suite.
#   scripts/test.sh                   normal build in build/
#   KEST_SANITIZE=1 scripts/test.sh   AddressSanitizer + UBSan build in build-asan/ (clang)
# KEST_STEP=build or KEST_STEP=test does only that half (CI runs one tree's tests while the
# next tree compiles). KEST_JOBS sets the build and test parallelism (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-tree.sh

step=${KEST_STEP:-all}
jobs=${KEST_JOBS:-$(nproc)}
if [ "$step" != test ]; then
  bash scripts/install-deps.sh
  cmake -S . -B "$build" -G Ninja "${flags[@]}"
  cmake --build "$build" -j "$jobs"
fi
if [ "$step" != build ]; then
  export QT_QPA_PLATFORM=offscreen
  ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300
fi
