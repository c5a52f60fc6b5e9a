#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs. Safe to run again: only what is missing is
# installed. Needs root (or sudo).
#   scripts/install-deps.sh         what building and running needs (scripts/run.sh), and the rest
#                                   that the tests, benchmarks, fuzzers and the package check need
#   scripts/install-deps.sh --run   only what building the program and running it needs, under a
#                                   virtual X server when there is no display (scripts/run.sh)
set -euo pipefail

case "${1:-}" in
    "" | --all) want_tests=1 ;;
    --run) want_tests=0 ;;
    *) echo "usage: $0 [--run]" >&2; exit 2 ;;
esac

packages=(
    # toolchain
    g++ cmake ninja-build make pkg-config
    # libraries
    qt6-base-dev qt6-image-formats-plugins libgl-dev
    libcurl4-openssl-dev libmsgpack-cxx-dev rapidjson-dev libtinyxml-dev zlib1g-dev
    libssl-dev libmd-dev libxcb-keysyms1-dev libx11-dev libgif-dev libcpp-httplib-dev
    libsqlite3-dev
    # fonts: Chinese text must never fall back to boxes
    fonts-wqy-microhei
    # run.sh without a display: a virtual X server with a compositor and a tray, the demo login
    # typed with xdotool and screenshots with ImageMagick (python3 finds free ports)
    xvfb xauth xdotool imagemagick x11-utils xcompmgr trayer python3
)
if [ "$want_tests" = 1 ]; then
    packages+=(
        # formatting, the Debian package and its check
        git clang-format dpkg-dev file
        # tests, benchmarks and fuzzers
        libbenchmark-dev clang libclang-rt-14-dev valgrind
        # the hot-key test changes the keyboard mapping with xmodmap; the Wayland job runs
        # headless sway with XWayland (xhost lets root's X clients in) and takes screenshots
        # with grim
        x11-xserver-utils sway xwayland grim
        # the browser-source page's tests: a real browser (driven through playwright-core from npm)
        chromium
    )
    # Node.js and npm for those tests, from Debian unless some other Node.js is already there.
    if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
        packages+=(nodejs npm)
    fi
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
