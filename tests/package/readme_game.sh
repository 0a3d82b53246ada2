#!/usr/bin/env bash
# Builds the README's first game word for word against the installed package, through the
# CMakeLists.txt the README shows and through the README's pkg-config line, and runs each build
# headless with scripted keys (arrows held for a few frames, then Q, which calls Quit).
#   readme_game.sh <README.md> <build dir> <scratch dir> <make_ship_png> [extra compiler and linker flags]
set -euo pipefail
readme=$1 build=$2 scratch=$3 make_ship=$4 flags=${5:-}
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$scratch" && mkdir -p "$scratch/game" "$scratch/run"
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

# The README's first C++ block is the game, the first CMake block after it the game's
# CMakeLists.txt, and the line of a shell block that calls pkg-config the compiler command.
awk '/^```cpp$/ && !done {on=1; next} on && /^```$/ {on=0; done=1} on' "$readme" \
    >"$scratch/game/main.cpp"
awk '/^```cpp$/ {seen=1} seen && /^```cmake$/ && !done {on=1; next}
     on && /^```$/ {on=0; done=1} on' "$readme" >"$scratch/game/CMakeLists.txt"
pc_line=$(awk '/^```sh$/ {on=1; next} /^```$/ {on=0}
               on && /pkg-config --cflags --libs spryte/ {print; exit}' "$readme")
fail() { echo "readme game: $*" >&2; exit 1; }
grep -q 'int main' "$scratch/game/main.cpp" || fail "no game in the README's first C++ block"
cmake_target=$(sed -n 's/^add_executable(\([A-Za-z0-9_]*\) .*/\1/p' "$scratch/game/CMakeLists.txt")
[ -n "$cmake_target" ] || fail "no add_executable in the README's CMake block"
[ -n "$pc_line" ] || fail "no pkg-config line in the README"
pc_target=$(echo "$pc_line" | sed -n 's/.* -o \([^ ]*\) .*/\1/p')
[ -n "$pc_target" ] || fail "the pkg-config line names no program (-o)"

# The sanitizer build's libraries need the sanitizers in every program that loads them.
export CXXFLAGS="$flags" LDFLAGS="$flags"
cmake -S "$scratch/game" -B "$scratch/game/build" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$scratch/game/build" >/dev/null
(cd "$scratch/game" && export PKG_CONFIG_PATH="$prefix/lib/pkgconfig" && eval "$pc_line $flags")
cmake -S "$here/keys" -B "$scratch/keys" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$scratch/keys" >/dev/null
unset CXXFLAGS LDFLAGS

"$make_ship" "$scratch/run/ship.png"
preload=$scratch/keys/libscript_keys.so
if [[ "$flags" == *address* ]]; then
    preload="$(c++ -print-file-name=libasan.so):$preload"
fi

# Runs one build in the run folder (ship.png there); the README's way to find the libraries
# comes first in the arguments: CMake's rpath (nothing to add) or LD_LIBRARY_PATH.
play() {
    local label=$1 program=$2 log=$scratch/$1.log status=0
    shift 2
    # Only the game gets the preloaded libraries, not the timeout around it.
    (cd "$scratch/run" && env -u VEKO_QUIET "$@" VEKO_PLATFORM_HEADLESS=1 \
        timeout 120 env LD_PRELOAD="$preload" "$program") >"$log" 2>&1 || status=$?
    [ "$status" -eq 0 ] || { cat "$log" >&2; fail "$label: exit status $status"; }
    # Q went down after frame 12: frame 13 sees it, calls Quit and still presents.
    grep -q '^script_keys: 13 frames presented' "$log" ||
        { cat "$log" >&2; fail "$label: the game did not end with the frame that saw Q"; }
    if grep -q 'warning' "$log"; then
        cat "$log" >&2
        fail "$label: warnings (ship.png not shown?)"
    fi
    echo "readme game ($label): $(grep '^script_keys:' "$log")"
}
play cmake "$scratch/game/build/$cmake_target"
play pkg-config "$scratch/game/$pc_target" LD_LIBRARY_PATH="$prefix/lib"
