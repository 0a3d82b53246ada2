#!/usr/bin/env bash
# Configures and builds the tree as a first-time user does, with CMake's default Unix
# Makefiles generator, on a machine without the test-only packages (GoogleTest, Google
# Benchmark, GLM): the configuration says in one line what it leaves out, the build makes
# every library and tool, and the installed libraries hold no path of the source or build tree.
#   tree_build.sh <source dir> <scratch dir>
set -euo pipefail
src=$1 scratch=$2
rm -rf "$scratch" && mkdir -p "$scratch"
fail() { echo "tree build: $*" >&2; exit 1; }

cmake -S "$src" -B "$scratch/build" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release \
      -DSPRYTE_BUILD_EXAMPLES=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON \
      -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON -DCMAKE_DISABLE_FIND_PACKAGE_glm=ON \
      >"$scratch/configure.log" 2>&1 || { cat "$scratch/configure.log" >&2; fail "configure failed"; }
said=$(grep -c '^-- Spryte: building without ' "$scratch/configure.log" || true)
[ "$said" -eq 1 ] || { cat "$scratch/configure.log" >&2; fail "expected one line on what is left out"; }
grep -q 'Could NOT find' "$scratch/configure.log" && fail "a missing package was reported as an error"
grep '^-- Spryte: building without ' "$scratch/configure.log"

jobs=$(nproc)
[ "$jobs" -le 4 ] || jobs=4
cmake --build "$scratch/build" -j "$jobs" >"$scratch/build.log" 2>&1 ||
    { tail -40 "$scratch/build.log" >&2; fail "build failed"; }
cmake --install "$scratch/build" --prefix "$scratch/prefix" >/dev/null

for lib in spryte tensel roster arbor horlo stowly platform_kernel platform_user platform_d3d11; do
    file=$(ls "$scratch/prefix/lib/lib$lib.so."*.*.* 2>/dev/null | head -1)
    [ -n "$file" ] || fail "lib$lib.so is not installed with a version"
    soname=$(objdump -p "$file" | awk '/SONAME/ {print $2}')
    [[ "$soname" == "lib$lib.so."[0-9]* ]] || fail "lib$lib.so has no versioned SONAME ($soname)"
    for tree in "$src" "$scratch"; do
        if grep -qaF "$tree" "$file"; then
            fail "$file holds the path $tree"
        fi
    done
done
[ -x "$scratch/prefix/bin/vekotex" ] || fail "vekotex is not installed"
[ "$(ls "$scratch/prefix/bin")" = vekotex ] || fail "programs besides vekotex are installed"
# Only the two folders: no header of ours by a bare name on a user's include path.
[ "$(ls "$scratch/prefix/include" | tr '\n' ' ')" = "spryte tensel " ] ||
    fail "include/ holds more than spryte/ and tensel/"
[ -e "$scratch/prefix/include/spryte/shaders" ] && fail "an empty include/spryte/shaders is installed"
echo "tree build: Unix Makefiles build of the libraries and tools, installed clean"
