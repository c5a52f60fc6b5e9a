#!/usr/bin/env bash
# End to end: the program records a stream in its history. qxsim streams 200 room events a second
# for 25 s (or QX_HISTORY_SECONDS), then the host goes off the air; the program, logged in to 10001 under Xvfb, is logged
# out from the overlay's menu, which shows the recap window "本场回顾" by itself (the session had
# gifts); then the program is ended. `qxhistory export last --format jsonl` must hold exactly the
# room events qxsim says it sent, the recap's total value the value of the gifts it sent, and the
# new file must give removed sessions' space back.
# Usage: e2e_history.sh BIN_DIR OUTPUT_DIR   (QX_HISTORY_SECONDS=600 streams 10 minutes)
set -euo pipefail
bin="$1"
out="$2"
source "$(cd "$(dirname "$0")" && pwd)/x_session.sh"
qx_e2e_begin "$out"
qx_appdata "$work"
db="${APPDATA}/qxassistant/history.sqlite3"

qx_start_x
qx_write_deploy "$work"
QX_SIM_LOG="${out}/qxsim.log"
stream="${QX_HISTORY_SECONDS:-25}"
qx_start_sim "$bin" --rate 200 --offair-after "$stream" --offair-for 3600
started=$(date +%s)

QT_LOGGING_RULES="qx.forms.info=true;qx.history.info=true" "${bin}/qxassistant" \
    >"$QX_APP_LOG" 2>&1 &
app=$!
QX_PIDS+=($app)

qx_login 10001 30 || qx_fail "the login window did not appear"
qx_wait_log "overlay shown" 30 || qx_fail "10001 did not open the overlay"
qx_wait_log "history on" 10 || qx_fail "the history did not open"
overlay=$(qx_wait_window "QX直播弹幕助手" 10) || qx_fail "no overlay window"

# Until the stream has stopped and its last events have arrived.
while [ $(($(date +%s) - started)) -lt $((stream + 5)) ]; do sleep 1; done
qx_shot 01-overlay

# Logout from the menu ("注销房间", its first entry): the recap window opens by itself.
eval "$(xdotool getwindowgeometry --shell "$overlay")"
xdotool mousemove $((X + 60)) $((Y + 200)) click 3
sleep 1
xdotool mousemove $((X + 60 + 5 + 40)) $((Y + 200 + 5 + 15)) click 1
qx_wait_log "login window back after logout" 10 || qx_fail "logout did not bring the login window back"
qx_wait_log "recap shown after logout" 15 || qx_fail "the recap window did not open after logout"
recap=$(qx_wait_window "QX弹幕助手－本场回顾" 10) || qx_fail "no recap window"
sleep 1
import -window "$recap" "${out}/02-recap.png"
echo "screenshot ${out}/02-recap.png"

# End the program (SIGTERM is "退出软件"); qxsim logs what the room was sent as the link closes.
kill -TERM "$app"
for _ in $(seq 100); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$app" 2>/dev/null && qx_fail "the program did not end"
for _ in $(seq 50); do
    grep -q "sent room events" "$QX_SIM_LOG" && break
    sleep 0.1
done
tally=$(grep "sent room events" "$QX_SIM_LOG" | tail -1)
[ -n "$tally" ] || qx_fail "qxsim did not log what it sent"
sent=$(sed -n 's/.*total=\([0-9]*\).*/\1/p' <<<"$tally")
value=$(sed -n 's/.*value=\([0-9]*\).*/\1/p' <<<"$tally")

stored=$("${bin}/qxhistory" --db "$db" export last --format jsonl | wc -l)
total=$("${bin}/qxhistory" --db "$db" recap last --json |
    python3 -c 'import json,sys; print(json.load(sys.stdin)["total_value"])')
echo "qxsim: ${tally#*sent room events }"
echo "stored ${stored} events, recap total value ${total}"
[ "$stored" -eq "$sent" ] || qx_fail "stored ${stored} events, qxsim sent ${sent}"
[ "$total" -eq "$value" ] || qx_fail "the recap's total value ${total}, qxsim's gifts ${value}"
# The program's new file gives the space of removed sessions back (incremental auto-vacuum, 2).
vacuum=$(python3 -c 'import sqlite3, sys
print(sqlite3.connect(sys.argv[1]).execute("PRAGMA auto_vacuum").fetchone()[0])' "$db")
[ "$vacuum" -eq 2 ] || qx_fail "the new history file has auto_vacuum ${vacuum}, not incremental"
echo "PASS"
