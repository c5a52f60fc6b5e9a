#!/usr/bin/env bash
# End-to-end latency: from the moment qxsim makes a chat frame to the moment its line is painted
# in the overlay of the real program under Xvfb. qxsim stamps every chat text (--stamp) with a
# sequence number and its send time; the program, run with QX_LATENCY_LOG, logs the paint time
# of every stamped line. Three runs, each with a fresh qxsim and program: 200 and 1,000 room
# events a second (chat is about 60 % of them, 1-3 messages a frame), and bursts of 10,000
# events at once, one every 20 s. For each, after a warm-up, p50, p99 and worst over the lines
# painted in the measured interval and how many they were (in a burst most lines are cleared by
# the 500-line rule before they could be painted, and are never drawn). The script only sleeps
# while it waits.
#   scripts/latency.sh [SECONDS] [BIN_DIR]     default 30 s measured after 10 s warm-up, build/bin
# Not a ctest: it takes minutes and its figures depend on the machine.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
bin="$(cd "${2:-build/bin}" && pwd)"
warm=10
source tests/e2e/x_session.sh

out=$(mktemp -d -t qx-latency.XXXXXX)
trap 'qx_stop_all; echo "logs in ${out}"' EXIT
now_us() { date +%s%6N; }

# Prints the figures of the rows of latency log $1 whose send time lies in [$2, $3) (µs).
report() {
    awk -v from="$2" -v to="$3" '$2 >= from && $2 < to {print ($3 - $2) / 1000}' "$1" | sort -n |
        awk '{v[NR] = $1} END {
            if (NR == 0) { print "no stamped line painted"; exit }
            p50 = v[int(0.50 * (NR - 1)) + 1]; p99 = v[int(0.99 * (NR - 1)) + 1]
            printf "p50 %.1f ms, p99 %.1f ms, worst %.1f ms over %d painted lines\n", p50, p99, v[NR], NR
        }'
}

echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) cores)"
qx_start_x
run() {
    local label="$1"
    shift
    local dir="${out}/${label// /-}"
    mkdir -p "$dir"
    QX_SIM_LOG="${dir}/qxsim.log"
    QX_APP_LOG="${dir}/qxassistant.log"
    qx_appdata "$dir"
    qx_write_deploy "$dir"
    qx_start_sim "$bin" --stamp "$@"
    QX_LATENCY_LOG="${dir}/latency.txt" "${bin}/qxassistant" >"$QX_APP_LOG" 2>&1 &
    local app=$!
    QX_PIDS+=($app)
    qx_login 10001 || qx_fail "no login window"
    qx_wait_window "QX直播弹幕助手" 30 >/dev/null || qx_fail "no overlay"
    sleep "$warm"
    local from to
    from=$(now_us)
    sleep "$seconds"
    to=$(now_us)
    kill -0 "$app" 2>/dev/null || qx_fail "the program exited"
    sleep 2  # lines sent just before the end get painted
    echo "${label}: $(report "${dir}/latency.txt" "$from" "$to")"
    qx_stop_all
    qx_start_x
}
run "200 events/s" --rate 200
run "1000 events/s" --rate 1000
run "bursts of 10000" --rate 500 --burst 10000
