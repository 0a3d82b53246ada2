#!/usr/bin/env bash
# Installs the build into a scratch prefix, then builds and runs the outside game against it,
# once through the CMake package and once through pkg-config.
#   check.sh <build dir> <scratch dir> [extra compiler and linker flags]
set -euo pipefail
build=$1 scratch=$2 flags=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$scratch" && mkdir -p "$scratch"
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null

cmake -S "$here/game" -B "$scratch/game" -G Ninja -DCMAKE_PREFIX_PATH="$scratch/prefix" \
      -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$scratch/game" >/dev/null
(cd "$scratch" && VEKO_PLATFORM_HEADLESS=1 "$scratch/game/outside_game")

export PKG_CONFIG_PATH="$scratch/prefix/lib/pkgconfig"
c++ $flags "$here/game/main.cpp" -o "$scratch/outside_game_pc" $(pkg-config --cflags --libs spryte)
(cd "$scratch" && LD_LIBRARY_PATH="$scratch/prefix/lib" VEKO_PLATFORM_HEADLESS=1 "$scratch/outside_game_pc")
test -d "$scratch/prefix/share/spryte"
echo "outside game: package and pkg-config builds run"
