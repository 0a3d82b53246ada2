#!/usr/bin/env bash
# The showcase game: installs what the machine lacks, builds and runs it. With a display it
# opens a window and runs until Escape; without one it runs headless for 300 frames, saves the
# last frame as build/release/showcase-last-frame.png and prints its frame figures. Arguments
# go to the showcase (--frames N, --seconds S, --save-last-frame FILE.png).
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$(nproc)" --target showcase

if [ "${VEKO_PLATFORM_HEADLESS:-}" != 1 ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    exec build/release/bin/showcase "$@"
fi
if [ $# -eq 0 ]; then
    set -- --frames 300 --save-last-frame "$PWD/build/release/showcase-last-frame.png"
fi
exec build/release/bin/showcase "$@"
