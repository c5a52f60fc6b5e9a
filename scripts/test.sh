#!/usr/bin/env bash
# Builds and runs every test. Installs what is missing first.
#   scripts/test.sh            plain build in build/, then ctest
#   scripts/test.sh --asan     the same with AddressSanitizer + UndefinedBehaviorSanitizer in build-asan/
#   scripts/test.sh --all      both, one after the other (what CI runs)
set -euo pipefail
cd "$(dirname "$0")/.."

mode="${1:-plain}"
bash scripts/install-deps.sh

jobs=$(nproc)
run_suite() {
    local dir="$1"; shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$jobs"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600
}

case "$mode" in
    plain|--plain) run_suite build ;;
    --asan) ;;
    --all) run_suite build ;;
    *) echo "usage: $0 [--asan|--all]" >&2; exit 2 ;;
esac
if [ "$mode" = "--asan" ] || [ "$mode" = "--all" ]; then
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
    export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    # The sanitizer pass needs no benchmarks or preview tools; tests only.
    run_suite build-asan -DQX_SANITIZE=ON -DQX_BUILD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Debug
fi
