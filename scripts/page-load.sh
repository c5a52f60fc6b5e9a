#!/usr/bin/env bash
# The browser-source page's cost at a busy room: qxsim sends RATE room events a second (default
# 1,000) to the real program under Xvfb, and the program's CPU and RSS are read from /proc over
# SECONDS (default 30, after a 10 s warm-up) in three phases:
#   off    the page server cannot listen (page_address names an address this machine lacks), so
#          no line is rendered: the program as it was without the page;
#   idle   the page served, no page connected (lines are kept as they came, composed only when a
#          page connects);
#   four   four pages connected, each reading its event stream (curl; the browsers' own cost is
#          not the program's).
# Prints each phase and the differences: what four pages add to the program.
#   scripts/page-load.sh [SECONDS] [BIN_DIR] [RATE]
# Not a ctest: a benchmark. Waits sleep; nothing spins.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
bin="$(cd "${2:-build/bin}" && pwd)"
rate="${3:-1000}"
warm=10
source tests/e2e/x_session.sh
command -v curl >/dev/null || { echo "curl is needed" >&2; exit 1; }

out=$(mktemp -d -t qx-page-load.XXXXXX)
trap 'qx_stop_all' EXIT
token=0123456789abcdef0123456789abcdef
ticks=$(getconf CLK_TCK)
qx_start_x

# Starts qxsim and the program with the settings given, logs in to 10001; sets $app.
start_run() {
    qx_appdata "${out}/$1" not_show_new_tip=1 "page_token=${token}" "page_port=$(qx_free_port)" "${@:2}"
    qx_write_deploy "${out}/$1"
    QX_SIM_LOG="${out}/$1/qxsim.log"
    QX_APP_LOG="${out}/$1/qxassistant.log"
    qx_start_sim "$bin" --rate "$rate"
    QT_LOGGING_RULES="qx.forms.info=true" "${bin}/qxassistant" >"$QX_APP_LOG" 2>&1 &
    app=$!
    QX_PIDS+=($app)
    qx_login 10001 || { echo "no login window" >&2; exit 1; }
    qx_wait_log "overlay shown" 30 || { echo "no overlay" >&2; exit 1; }
    sleep "$warm"
}

# CPU (% of one core) and RSS (kB, at the end) of the program over $seconds.
measure() {
    local c0 t0 c1 t1
    c0=$(awk '{print $14 + $15}' "/proc/${app}/stat")
    t0=$(date +%s.%N)
    sleep "$seconds"
    c1=$(awk '{print $14 + $15}' "/proc/${app}/stat")
    t1=$(date +%s.%N)
    cpu=$(awk -v c=$((c1 - c0)) -v k="$ticks" -v a="$t0" -v b="$t1" 'BEGIN {printf "%.1f", 100 * c / k / (b - a)}')
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/${app}/status")
}

report() { printf '%-6s CPU %5s%% of one core, RSS %6d kB\n' "$1" "$2" "$3"; }

# 1. Without the page.
start_run off page_address=203.0.113.1
measure
off_cpu=$cpu off_rss=$rss
report off "$cpu" "$rss"
qx_stop_all
qx_start_x

# 2. Served, nobody reading; 3. four pages reading.
start_run on
port=$(grep -o "browser-source page on port [0-9]*" "$QX_APP_LOG" | tail -1 | awk '{print $NF}')
[ -n "$port" ] || { echo "the page server did not start" >&2; exit 1; }
measure
idle_cpu=$cpu idle_rss=$rss
report idle "$cpu" "$rss"
for i in 1 2 3 4; do
    curl -sN "http://127.0.0.1:${port}/overlay/${token}/events" >"${out}/page${i}.txt" &
    QX_PIDS+=($!)
done
sleep 2
measure
report four "$cpu" "$rss"
bytes=$(cat "${out}"/page*.txt | wc -c)
echo "four pages received $((bytes / 1024)) kB in all"
echo "four pages add to a served page: CPU $(awk -v a="$cpu" -v b="$idle_cpu" 'BEGIN {printf "%.1f", a - b}') points, RSS $(((rss - idle_rss))) kB"
echo "four pages add to no page at all: CPU $(awk -v a="$cpu" -v b="$off_cpu" 'BEGIN {printf "%.1f", a - b}') points, RSS $(((rss - off_rss))) kB"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
