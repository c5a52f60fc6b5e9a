#!/usr/bin/env bash
# qxsim's own CPU while it sends room traffic at 1,000 and at 20,000 events a second to a real
# client: qxroom joins the live room of 10001 and drains the link (its JSON lines go to
# /dev/null). For each rate: a warm-up, then qxsim's and qxroom's CPU time from /proc/PID/stat
# over the measured interval, and the traffic frames qxsim sent per second of the session (from
# the count it logs when the connection closes). The script only sleeps while it waits.
#   scripts/sim-load.sh [SECONDS] [BIN_DIR] [RATES...]   default 30 s measured after 10 s warm-up,
#                                                        build/bin, rates 1000 20000
# Not a ctest: it takes minutes and its figures depend on the machine.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
bin="$(cd "${2:-build/bin}" && pwd)"
shift $(($# > 2 ? 2 : $#))
rates=("$@")
[ ${#rates[@]} -gt 0 ] || rates=(1000 20000)
warm=10
source tests/e2e/x_session.sh

out=$(mktemp -d -t qx-simload.XXXXXX)
trap 'qx_stop_all; echo "logs in ${out}"' EXIT
ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
percent() { awk -v c="$1" -v k="$ticks" -v e="$2" 'BEGIN {printf "%.1f", 100 * c / k / e}'; }
now() { date +%s.%N; }

echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) cores)"
for rate in "${rates[@]}"; do
    QX_SIM_LOG="${out}/qxsim-${rate}.log"
    qx_write_deploy "$out"
    qx_start_sim "$bin" --rate "$rate"
    sim=$QX_SIM_PID
    "${bin}/qxroom" --deploy "${out}/deploy.ini" 10001 >/dev/null 2>"${out}/qxroom-${rate}.log" &
    room=$!
    QX_PIDS+=("$room")
    for _ in $(seq 300); do
        grep -q "room joined; traffic on" "$QX_SIM_LOG" && break
        kill -0 "$room" 2>/dev/null || break
        sleep 0.1
    done
    grep -q "room joined; traffic on" "$QX_SIM_LOG" || {
        echo "qxroom did not join the room:" >&2
        tail -20 "${out}/qxroom-${rate}.log" "$QX_SIM_LOG" >&2
        exit 1
    }
    joined=$(now)
    sleep "$warm"
    sim0=$(cpu_ticks "$sim") room0=$(cpu_ticks "$room") t0=$(now)
    sleep "$seconds"
    sim1=$(cpu_ticks "$sim") room1=$(cpu_ticks "$room") t1=$(now)
    kill -TERM "$room"
    wait "$room" 2>/dev/null || true
    left=$(now)
    for _ in $(seq 50); do
        grep -q "closed:" "$QX_SIM_LOG" && break
        sleep 0.1
    done
    frames=$(sed -n 's/.*closed: .*(\([0-9]*\) traffic frames sent).*/\1/p' "$QX_SIM_LOG" | head -1)
    elapsed=$(awk -v a="$t0" -v b="$t1" 'BEGIN {print b - a}')
    session=$(awk -v a="$joined" -v b="$left" 'BEGIN {print b - a}')
    echo "rate ${rate}/s: qxsim $(percent $((sim1 - sim0)) "$elapsed")% of one core," \
        "qxroom $(percent $((room1 - room0)) "$elapsed")% over $(printf '%.1f' "$elapsed") s;" \
        "${frames:-?} traffic frames in $(printf '%.1f' "$session") s =" \
        "$(awk -v f="${frames:-0}" -v s="$session" 'BEGIN {printf "%.0f", f / s}') frames/s"
    qx_stop_all
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
