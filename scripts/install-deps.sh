#!/usr/bin/env bash
# Installs every Debian 12 package the project needs to build, run and test.
# Safe to run again: apt-get skips what is already there. Needs root (or sudo).
set -euo pipefail

packages=(
    # toolchain
    g++ cmake ninja-build make pkg-config git clang-format dpkg-dev file
    # libraries
    qt6-base-dev qt6-image-formats-plugins libgl-dev
    libcurl4-openssl-dev libmsgpack-cxx-dev rapidjson-dev libtinyxml-dev zlib1g-dev
    libssl-dev libmd-dev libxcb-keysyms1-dev libx11-dev libgif-dev libcpp-httplib-dev
    libsqlite3-dev
    # fonts: Chinese text must never fall back to boxes
    fonts-wqy-microhei
    # tests, benchmarks and fuzzers
    libbenchmark-dev clang libclang-rt-14-dev valgrind
    # end-to-end tests: real windows under a virtual X server
    xvfb xauth xdotool imagemagick x11-utils xcompmgr trayer
    # the hot-key test changes the keyboard mapping with xmodmap; the Wayland job runs headless
    # sway with XWayland (xhost lets root's X clients in) and takes screenshots with grim
    x11-xserver-utils sway xwayland grim
    # the browser-source page's tests: a real browser (driven through playwright-core from npm)
    chromium
)
# Node.js and npm for those tests, from Debian unless some other Node.js is already there.
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
    packages+=(nodejs npm)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=300 "${missing[@]}" >/dev/null
