#!/usr/bin/env bash
# The demo game: installs what the machine lacks, builds and runs it. Without a display it
# runs on the headless backend for a few seconds.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$(nproc)" --target spryte_demo
exec build/release/bin/spryte_demo "$@"
