# Sourced by scripts/test.sh and .ci/fuzz: the build folder and CMake settings of one tree.
#   normal (default)   build/       RelWithDebInfo with line tables
#   KEST_SANITIZE=1    build-asan/  AddressSanitizer + UBSan, the suite and the libFuzzer
#                                   targets in one tree (its libraries carry the fuzzers'
#                                   coverage marks, harmless to the tests)
# Both compile with clang: libFuzzer needs it, and it compiles this code base in about two
# thirds of GCC's seconds (measured on the one-unit CI build: 653 against 910 unit-seconds).
# Sets `build` and `flags`; exports the sanitizers' options for what runs from the tree.

build=build
# Line tables only (-g1): a crash's stack trace still names every function, file and line,
# and the suite compiles in two thirds of the time full debug information takes.
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
       "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG")
if [ "${KEST_SANITIZE:-0}" = 1 ]; then
  build=build-asan
  flags=(-DCMAKE_BUILD_TYPE=Debug -DKEST_SANITIZE=ON -DKEST_BUILD_BENCH=OFF -DKEST_BUILD_FUZZ=ON)
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:halt_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LSAN_OPTIONS=suppressions=$PWD/.ci/lsan.supp
fi
flags+=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
# The targets compiled file by file (cmake/Subsystem.cmake); CI, building from scratch,
# sets none.
flags+=("-DKEST_FILE_BY_FILE=${KEST_FILE_BY_FILE-kest_server}")
# Files per unity batch (cmake/Subsystem.cmake); CI on few cores sets 0.
flags+=("-DKEST_UNITY_BATCH=${KEST_UNITY_BATCH:-8}")
