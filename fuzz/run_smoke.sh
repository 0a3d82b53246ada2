#!/usr/bin/env bash
# The fuzz targets' smoke runs (CTest label fuzz-smoke): a clang build in build/fuzz with
# AddressSanitizer and UBSan everywhere and libFuzzer's coverage in the libraries the targets
# link, then each target over its seeds and SPRYTE_FUZZ_SMOKE_SECONDS (default 30) of random
# inputs.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${SPRYTE_FUZZ_SMOKE_SECONDS:-30}

# clang without its sanitizer and libFuzzer runtimes cannot build the targets: say so and stop.
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' \
    >"$probe/probe.cpp"
if ! clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" 2>/dev/null
then
    echo "fuzz-smoke: skipped, clang++ cannot link libFuzzer with the sanitizers here"
    exit 0
fi
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
    -DSPRYTE_BUILD_FUZZ=ON -DSPRYTE_SANITIZE=ON -DSPRYTE_FUZZ_SMOKE_SECONDS="$seconds" \
    -DSPRYTE_BUILD_TESTS=OFF -DSPRYTE_BUILD_BENCH=OFF -DSPRYTE_BUILD_EXAMPLES=OFF
cmake --build build/fuzz -j "${SPRYTE_FUZZ_JOBS:-$(nproc)}" \
    --target fuzz_shader_bytecode fuzz_shader_source fuzz_texture_file
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir build/fuzz/fuzz -L fuzz-smoke -j "$(nproc)" -V
