#!/usr/bin/env bash
# Fault injection against the real program under Xvfb, fed by qxsim with hostile frames mixed in:
#   0. every HTTP answer comes 1.5 s late from the start (slow but answering): the login, the
#      portrait, the version check and the gift catalogue still go through;
#   1. qxsim drops the chat link every 30 s (twice);
#   2. nothing listens at all for a while (connections refused);
#   3. the HTTP port accepts and never answers, the chat port refuses;
#   4. qxsim is frozen (SIGSTOP) mid-stream, so a frame and every HTTP answer stall, then resumes;
#   5. qxsim sends half of a frame and holds the rest back for a while (the link stays open and
#      the program's heartbeats are read), then carries on.
# After each the overlay must show new chat lines again; at the end the program still runs and
# the settings file reads back whole with every value it had. Every outage the link went through
# must end in exactly one gap line: the script lists each outage's real length (from the last
# frame qxsim sent to the gap line) beside the N the line showed, and fails when the counts
# differ or an N is more than 2 s off.
#   scripts/faults.sh [--short] [BIN_DIR]     BIN_DIR defaults to build/bin
# --short uses 10 s drops and shorter outages (about 4 minutes instead of about 7).
set -euo pipefail
cd "$(dirname "$0")/.."
short=0
if [ "${1:-}" = --short ]; then short=1; shift; fi
bin="$(cd "${1:-build/bin}" && pwd)"
source tests/e2e/x_session.sh

drop=30 outage=30 frozen=25 stall=40
[ "$short" -eq 1 ] && drop=10 outage=12 frozen=10 stall=15
out=$(mktemp -d -t qx-faults.XXXXXX)
blackhole=""
trap 'qx_stop_all; [ -n "$blackhole" ] && kill "$blackhole" 2>/dev/null; echo "logs in ${out}"' EXIT
log="${out}/qxassistant.log"
QX_APP_LOG="$log"
QX_SIM_LOG="${out}/qxsim-1.log"
# qxsim's log lines and the program's (through this pattern) both begin with the wall-clock time.
export QT_MESSAGE_PATTERN="%{time hh:mm:ss.zzz} %{message}"
# The outages caused, in order: what and when the last frame went out (hh:mm:ss.zzz).
outage_what=()
outage_from=()
outage() { outage_what+=("$1"); outage_from+=("$2"); }
now_clock() { date +%H:%M:%S.%3N; }
# The drops qxsim made on purpose, from its log $1.
note_drops() {
    local at
    while read -r at _; do outage "drop" "$at"; done < <(grep "dropped on purpose" "$1" || true)
}
# A stall or freeze ($1) whose last frame went out at $2 is an outage only when the program gave
# the link up after line $3 of its log (a probe went 20 s unanswered inside it); one shorter
# than 20 s never is.
note_if_lost() {
    local what="$1" from="$2" m="$3"
    if tail -n +"$((m + 1))" "$log" | grep -q "link state reconnecting"; then outage "$what" "$from"; fi
}

# Waits up to $1 seconds for a chat line written after line $2 of the program's log.
lines_after() {
    local seconds="$1" mark="$2"
    for _ in $(seq $((seconds * 10))); do
        tail -n +"$((mark + 1))" "$log" | grep -q "overlay wrote chat=[1-9]" && return 0
        sleep 0.1
    done
    return 1
}
alive() { kill -0 "$app" 2>/dev/null || qx_fail "the program exited during: $1"; }
mark() { wc -l <"$log"; }

settings="${out}/appdata/qxassistant/usr_config.ini"
mkdir -p "$(dirname "$settings")"
printf '[assistant_setting]\nnot_show_new_tip=1\nfont_size=15\nbk_trans=70\nfixed_key_modifier=2\nfixed_key_vkey=81\n' \
    >"$settings"
export APPDATA="${out}/appdata"

qx_start_x
qx_write_deploy "$out"
qx_start_sim "$bin" --rate 40 --hostile --drop-after "$drop" --http-delay 1500

QT_LOGGING_RULES="qx.forms.info=true" "${bin}/qxassistant" >"$log" 2>&1 &
app=$!
QX_PIDS+=($app)
qx_login 10001 || qx_fail "no login window"
qx_wait_window "QX直播弹幕助手" 40 >/dev/null || qx_fail "10001 did not open the overlay"
lines_after 20 0 || qx_fail "no chat lines at the start"
echo "joined with hostile frames mixed in, over HTTP answering 1.5 s late"

# 1. Two drops by the server.
for n in 1 2; do
    before=$(grep -c "closed:" "$QX_SIM_LOG" || true)
    for _ in $(seq $(((drop + 10) * 10))); do
        [ "$(grep -c "closed:" "$QX_SIM_LOG" || true)" -gt "$before" ] && break
        sleep 0.1
    done
    m=$(mark)
    lines_after 60 "$m" || qx_fail "no lines after drop ${n}"
    alive "drop ${n}"
    echo "drop ${n}: recovered"
done

# 2. Connections refused: qxsim gone for a while, then back on the same ports.
kill "$QX_SIM_PID"; wait "$QX_SIM_PID" 2>/dev/null || true
note_drops "$QX_SIM_LOG"
outage "refused, then HTTP silent" "$(now_clock)"
sleep "$outage"
alive "connections refused"
# 3. The HTTP port accepts and never answers; the chat port still refuses.
# (A connection qxsim closed a moment ago may hold the port for a while: keep trying to bind.)
python3 -c '
import socket, sys, time
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
for attempt in range(240):
    try:
        s.bind(("127.0.0.1", int(sys.argv[1]))); break
    except OSError:
        time.sleep(0.5)
s.listen(64); held = []
while True:
    c, _ = s.accept(); held.append(c)
' "$QX_HTTP_PORT" &
blackhole=$!
sleep "$outage"
alive "HTTP never answering"
kill "$blackhole"; wait "$blackhole" 2>/dev/null || true
blackhole=""
m=$(mark)
QX_SIM_LOG="${out}/qxsim-2.log"
qx_start_sim "$bin" --rate 40 --hostile
lines_after 120 "$m" || qx_fail "no lines after the server came back"
echo "refused + silent HTTP: recovered"

# 4. Frozen mid-stream.
m=$(mark)
frozen_at=$(now_clock)
kill -STOP "$QX_SIM_PID"
sleep "$frozen"
alive "server frozen"
kill -CONT "$QX_SIM_PID"
lines_after 120 "$(mark)" || qx_fail "no lines after the server thawed"
note_if_lost "frozen" "$frozen_at" "$m"
echo "frozen server: recovered"

# 5. A frame cut in two, the rest held back.
kill "$QX_SIM_PID"; wait "$QX_SIM_PID" 2>/dev/null || true
outage "restart" "$(now_clock)"
QX_SIM_LOG="${out}/qxsim-3.log"
qx_start_sim "$bin" --rate 40 --hostile --stall-after 5 --stall-for "$stall"
for _ in $(seq 1200); do
    grep -q "stalls mid-frame" "$QX_SIM_LOG" && break
    sleep 0.1
done
grep -q "stalls mid-frame" "$QX_SIM_LOG" || qx_fail "the program did not join again before the stall"
m=$(mark)
stalled_at=$(grep -m1 "stalls mid-frame" "$QX_SIM_LOG" | cut -d' ' -f1)
sleep "$stall"
alive "a frame stalled halfway"
sleep 2
lines_after 60 "$(mark)" || qx_fail "no lines after the stalled frame went on"
note_if_lost "stalled frame" "$stalled_at" "$m"
echo "frame stalled halfway: recovered"

# Each outage against its gap line, in order.
sleep 2
mapfile -t gaps < <(grep "overlay gap line" "$log" || true)
printf '%-28s %-14s %10s %8s\n' outage "last frame" "real (s)" "N (s)"
off=0
for i in "${!outage_what[@]}"; do
    line="${gaps[$i]:-}"
    if [ -z "$line" ]; then
        printf '%-28s %-14s %10s %8s\n' "${outage_what[$i]}" "${outage_from[$i]}" "-" "none"
        continue
    fi
    n=$(echo "$line" | sed 's/.*overlay gap line \([0-9]*\) s.*/\1/')
    real=$(awk -v a="${line%% *}" -v b="${outage_from[$i]}" 'BEGIN {
        split(a, x, /[:.]/); split(b, y, /[:.]/)
        d = (x[1] * 3600 + x[2] * 60 + x[3] + x[4] / 1000) - (y[1] * 3600 + y[2] * 60 + y[3] + y[4] / 1000)
        if (d < 0) d += 86400
        printf "%.1f", d }')
    printf '%-28s %-14s %10s %8s\n' "${outage_what[$i]}" "${outage_from[$i]}" "$real" "$n"
    awk -v r="$real" -v n="$n" 'BEGIN { exit !(r - n > 2 || n - r > 2) }' && off=$((off + 1))
done
[ "${#gaps[@]}" -eq "${#outage_what[@]}" ] ||
    qx_fail "${#outage_what[@]} outages but ${#gaps[@]} gap lines"
[ "$off" -eq 0 ] || qx_fail "${off} gap lines more than 2 s off the real outage"

# The program is still up and the settings file is whole, every value as it was.
alive "the end"
for pair in not_show_new_tip=1 font_size=15 bk_trans=70 fixed_key_modifier=2 fixed_key_vkey=81; do
    grep -qx "$pair" "$settings" || qx_fail "settings lost ${pair}"
done
python3 -c 'import configparser,sys; c=configparser.RawConfigParser(strict=True); c.read(sys.argv[1], encoding="utf-8")' \
    "$settings" || qx_fail "the settings file does not parse"
echo "PASS: the program stayed up and recovered from every fault; settings intact"
