#!/usr/bin/env bash
# The README's screenshot, which is also the showcase's golden frame (tests/examples): frame
# 120 of `showcase --frames 120`, rendered headless by the engine's software device.
#   tools/make_screenshot.sh [build dir]     (default build/release, configured if missing)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target showcase
out=$PWD/docs/images/showcase.png
mkdir -p "$(dirname "$out")"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(cd "$scratch" && VEKO_PLATFORM_HEADLESS=1 VEKO_DEVICE=software "$OLDPWD/$build/bin/showcase" --frames 120 \
    --save-last-frame "$out")
echo "wrote $out"
