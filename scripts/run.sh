#!/usr/bin/env bash
# Builds what is missing, starts the platform simulator and the program against it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)"
if [ ! -x build/bin/qxassistant ] || [ ! -x build/bin/qxsim ]; then
    echo "The program and the simulator are not built yet; only the libraries and tests exist." >&2
    exit 1
fi
