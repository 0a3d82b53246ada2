#!/usr/bin/env bash
# Installs the build into a scratch prefix, then builds each focused example from its own
# CMakeLists against it, as a game author outside the tree does, and runs it headless.
#   check_installed.sh <build dir> <examples dir> <scratch dir> [extra compiler and linker flags]
set -euo pipefail
build=$1 examples=$2 scratch=$3 flags=${4:-}
rm -rf "$scratch" && mkdir -p "$scratch"
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
for example in input camera textures shapes; do
    cmake -S "$examples/$example" -B "$scratch/$example" -G Ninja \
          -DCMAKE_PREFIX_PATH="$scratch/prefix" -DCMAKE_BUILD_TYPE=Release \
          -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
    cmake --build "$scratch/$example" >/dev/null
    # The sheet must come from the installed data folder: nothing else holds it here.
    (cd "$scratch" && VEKO_PLATFORM_HEADLESS=1 "$scratch/$example/spryte_$example" --frames 2 \
        2>"$scratch/$example.err" >/dev/null)
    if grep -q "warning" "$scratch/$example.err"; then
        echo "spryte_$example warned:" >&2
        cat "$scratch/$example.err" >&2
        exit 1
    fi
done
echo "focused examples: built against the installed package and run"
