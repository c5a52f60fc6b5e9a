#!/usr/bin/env bash
# Builds every libFuzzer target with clang (ASan + UBSan) and runs each for a while.
#   scripts/fuzz.sh [SECONDS]      default 60 seconds per fuzzer
# Corpora grow in build-fuzz/corpus/<name> (seeded from the committed corpus folders); a crash
# leaves its input in build-fuzz/artifacts/<name>/ and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
bash scripts/install-deps.sh

cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
    -DQX_BUILD_FUZZERS=ON -DQX_BUILD_TESTS=OFF -DQX_BUILD_BENCHMARKS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
mapfile -t fuzzers < <(grep -v '^$' build-fuzz/fuzzers.list || true)
if [ ${#fuzzers[@]} -eq 0 ]; then
    echo "no fuzzers defined"
    exit 0
fi
names=()
for entry in "${fuzzers[@]}"; do names+=("${entry%%|*}"); done
cmake --build build-fuzz -j "$(nproc)" --target "${names[@]}"

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen
status=0
for entry in "${fuzzers[@]}"; do
    name="${entry%%|*}"
    rest="${entry#*|}"
    seed="${rest%%|*}"
    max_len="${rest#*|}"
    [ "$max_len" = "$rest" ] && max_len=""
    limits=()
    [ -n "$max_len" ] && limits+=(-max_len="$max_len")
    corpus="build-fuzz/corpus/$name"
    mkdir -p "$corpus" "build-fuzz/artifacts/$name"
    dirs=("$corpus")
    [ -n "$seed" ] && [ -d "$seed" ] && dirs+=("$seed")
    echo "== $name for ${seconds}s"
    if ! "build-fuzz/bin/$name" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 "${limits[@]}" \
            -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$name/" "${dirs[@]}" \
            2> "build-fuzz/$name.log"; then
        echo "FAILED: $name (see build-fuzz/$name.log and build-fuzz/artifacts/$name/)"
        tail -n 40 "build-fuzz/$name.log"
        status=1
    else
        grep -E '^stat::number_of_executed_units' "build-fuzz/$name.log" | sed "s/^/  $name /" || true
    fi
done
exit $status
