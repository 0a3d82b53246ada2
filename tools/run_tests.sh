#!/usr/bin/env bash
# The whole test suite: installs what the machine lacks, configures, builds and runs CTest.
#   tools/run_tests.sh              release build in build/release
#   tools/run_tests.sh --sanitize   AddressSanitizer + UBSan build in build/asan
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/deps.sh

mode=release
extra=(-DSPRYTE_WERROR=ON)
skip=()
if [ "${1:-}" = "--sanitize" ]; then
    mode=asan
    extra=(-DSPRYTE_SANITIZE=ON -DSPRYTE_BUILD_BENCH=OFF)
    # The tree's own Makefile build does not use the sanitizers: the release run covers it.
    skip=(-LE tree_build)
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
    export LSAN_OPTIONS="suppressions=$PWD/tools/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fi

jobs=$(nproc)
cmake -S . -B "build/$mode" -G Ninja -DCMAKE_BUILD_TYPE=Release "${extra[@]}"
cmake --build "build/$mode" -j "$jobs"
ctest --test-dir "build/$mode" --output-on-failure -j "$jobs" --timeout 600 "${skip[@]}"
