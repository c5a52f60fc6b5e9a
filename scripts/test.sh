#!/usr/bin/env bash
# Builds and runs every test. Installs what is missing first.
#   scripts/test.sh            plain build in build/, then ctest
#   scripts/test.sh --asan     AddressSanitizer + UndefinedBehaviorSanitizer build in build-asan/
#   scripts/test.sh --tsan     ThreadSanitizer build in build-tsan/ of the tests labelled "tsan"
#   scripts/test.sh --fuzz     every fuzzer for 60 seconds (scripts/fuzz.sh)
#   scripts/test.sh --package  the .deb from build/ installed, started and removed (package-check.sh)
#   scripts/test.sh --long     the short fault run (faults.sh --short, about 4 minutes) and the
#                              short soak (soak.sh --short, 3 minutes) against build/bin
#   scripts/test.sh --all      all of the above, one after the other (what CI runs)
set -euo pipefail
cd "$(dirname "$0")/.."

mode="${1:-plain}"
case "$mode" in
    plain|--plain|--asan|--tsan|--fuzz|--package|--long|--all) ;;
    *) echo "usage: $0 [--asan|--tsan|--fuzz|--package|--long|--all]" >&2; exit 2 ;;
esac
bash scripts/install-deps.sh
# Everything the tests use was installed just now, so the Wayland job may not skip itself: a sway
# or XWayland that cannot start is a failure here.
export QX_WAYLAND_REQUIRED=1

jobs=$(nproc)
configure() {
    local dir="$1"; shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
}
# run_suite DIR [CMAKE_ARGS...] [-- CTEST_ARGS...]
run_suite() {
    local dir="$1"; shift
    local cmake_args=() ctest_args=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do cmake_args+=("$1"); shift; done
    [ $# -gt 0 ] && shift && ctest_args=("$@")
    configure "$dir" "${cmake_args[@]}"
    cmake --build "$dir" -j "$jobs"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600 "${ctest_args[@]}"
}

if [ "$mode" = plain ] || [ "$mode" = --plain ] || [ "$mode" = --all ]; then
    echo "== plain build and tests"
    run_suite build
fi

if [ "$mode" = --asan ] || [ "$mode" = --all ]; then
    echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
    (
        export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
        export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
        export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
        # The end-to-end tests (label e2e) drive the plain build under Xvfb; every other test runs
        # here again under the sanitizers.
        run_suite build-asan -DQX_SANITIZE=ON -DQX_BUILD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=Debug \
            -- -LE e2e
    )
fi

if [ "$mode" = --tsan ] || [ "$mode" = --all ]; then
    echo "== ThreadSanitizer (tests labelled tsan)"
    (
        export TSAN_OPTIONS="halt_on_error=1:suppressions=$PWD/tests/tsan.supp"
        configure build-tsan -DQX_TSAN=ON -DQX_BUILD_BENCHMARKS=OFF
        mapfile -t targets < <(ctest --test-dir build-tsan -N -L tsan | sed -n 's/^ *Test *#[0-9]*: //p')
        if [ ${#targets[@]} -gt 0 ]; then
            cmake --build build-tsan -j "$jobs" --target "${targets[@]}"
            ctest --test-dir build-tsan -L tsan --output-on-failure -j "$jobs" --timeout 600
        fi
    )
fi

if [ "$mode" = --package ] || [ "$mode" = --all ]; then
    echo "== package: install the .deb, start it, remove it"
    [ -f build/build.ninja ] || configure build
    bash scripts/package-check.sh build
fi

if [ "$mode" = --long ] || [ "$mode" = --all ]; then
    echo "== faults and soak, short versions"
    [ -f build/build.ninja ] || configure build
    cmake --build build -j "$jobs" --target qxassistant qxsim
    bash scripts/faults.sh --short build/bin
    bash scripts/soak.sh --short
fi

if [ "$mode" = --fuzz ] || [ "$mode" = --all ]; then
    echo "== fuzzers, 60 s each"
    bash scripts/fuzz.sh 60
fi
