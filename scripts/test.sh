#!/usr/bin/env bash
# Installs what is missing, builds the helper and its tests, and runs the whole suite.
#   scripts/test.sh            normal build in build/
#   KEST_SANITIZE=1 scripts/test.sh   AddressSanitizer + UBSan build in build-asan/
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

build=build
# Line tables only (-g1): a crash's stack trace still names every function, file and line,
# and the suite compiles in two thirds of the time full debug information takes.
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
       "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")
if [ "${KEST_SANITIZE:-0}" = 1 ]; then
  build=build-asan
  flags=(-DCMAKE_BUILD_TYPE=Debug -DKEST_SANITIZE=ON -DKEST_BUILD_BENCH=OFF)
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:halt_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LSAN_OPTIONS=suppressions=$PWD/.ci/lsan.supp
fi
# The targets compiled file by file (cmake/Subsystem.cmake); CI, building from scratch,
# sets none.
flags+=("-DKEST_FILE_BY_FILE=${KEST_FILE_BY_FILE-kest_server}")
# Files per unity batch (cmake/Subsystem.cmake); CI on few cores sets 0.
flags+=("-DKEST_UNITY_BATCH=${KEST_UNITY_BATCH:-8}")
jobs=$(nproc)
cmake -S . -B "$build" -G Ninja "${flags[@]}"
cmake --build "$build" -j "$jobs"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300
