#!/usr/bin/env bash
# Installs the Debian packages the project needs to build, test and run.
# As root it installs what is missing with apt-get; otherwise it prints the apt-get line and
# fails, so that nothing half-works.
set -euo pipefail

packages=(
    build-essential cmake ninja-build ccache pkg-config git clang-format python3
    libsdl2-dev libpng-dev libx11-dev libxtst-dev
    libgtest-dev libgmock-dev libbenchmark-dev libglm-dev
    xvfb x11-apps xdotool
    # The GL executor and the side-by-side benchmark's OpenGL anchor: EGL without a surface on
    # Mesa's llvmpipe (the tests run the device and frame tests on it).
    libegl-dev libgl-dev libgl1-mesa-dri libegl-mesa0
    # Its frames straight to Wayland windows (libwayland-egl), tested under weston in Xvfb.
    libwayland-dev weston
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
    echo "These packages are missing. Install them, then run this command again:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
fi
