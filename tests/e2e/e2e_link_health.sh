#!/usr/bin/env bash
# End to end, the link's health in one program session against two qxsim runs:
#   A. qxsim drops the chat link (--drop-after) while the host has hidden the overlay (the gift
#      window is split): the light turns amber within 2 s, the rejoin adds exactly one gap line
#      whose N is the real outage to within 2 s, and both windows stay hidden. Shown again, both
#      come back where they were.
#   B. qxsim is stopped and started again (connections refused meanwhile): one more gap line
#      with the right N, the split gift window still shown.
#      10001 goes off the air: the light turns grey, no gap line is added, and once the host is
#      live again "主播重新开播" comes with chat flowing again.
#      qxsim goes silent for 120 s with the connection open: noticed within 90 s (amber), and
#      the rejoin adds exactly one gap line with the right N.
# The overlay is cropped into link-connected.png, link-reconnecting.png and link-offair.png.
# Usage: e2e_link_health.sh BIN_DIR OUTPUT_DIR
set -euo pipefail
bin="$1"
out="$2"
source "$(cd "$(dirname "$0")" && pwd)/x_session.sh"
qx_e2e_begin "$out"
qx_appdata "$work" not_show_new_tip=1 split_gift_message=1

# qxsim's times and the program's (via the message pattern) are both local wall-clock times.
export QT_MESSAGE_PATTERN="%{time hh:mm:ss.zzz} %{message}"
export QT_LOGGING_RULES="qx.forms.info=true"

# Seconds since midnight of a line that starts with hh:mm:ss.zzz.
seconds_of() { awk -F'[:. ]' '{ printf "%.3f\n", $1 * 3600 + $2 * 60 + $3 + $4 / 1000 }'; }
now_seconds() { date +%H:%M:%S.%3N | seconds_of; }
# The time of the first line of file $1 after line $2 that matches $3; empty when none.
first_after() { tail -n +"$(($2 + 1))" "$1" | grep -m1 -- "$3" | seconds_of || true; }
# Succeeds when $1 - $2 (seconds, across midnight too) is at most $3.
within() { awk -v a="$1" -v b="$2" -v lim="$3" 'BEGIN { d = a - b; if (d < 0) d += 86400; exit !(d <= lim) }'; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { d = a - b; if (d < 0) d += 86400; printf "%.1f\n", d }'; }
mark() { wc -l <"$QX_APP_LOG"; }
gap_lines() { qx_log_has "overlay gap line"; }
# Checks the newest gap line against the outage that began at $1 (seconds): N within 2 s of the
# time from then to the line.
check_gap() {
    local from="$1" what="$2" line at n real
    line=$(grep "overlay gap line" "$QX_APP_LOG" | tail -1)
    at=$(echo "$line" | seconds_of)
    n=$(echo "$line" | sed 's/.*overlay gap line \([0-9]*\) s.*/\1/')
    real=$(elapsed "$at" "$from")
    echo "${what}: outage ${real} s, gap line says ${n} s"
    awk -v r="$real" -v n="$n" 'BEGIN { d = r - n; exit !(d <= 2 && d >= -2) }' ||
        qx_fail "${what}: the gap line says ${n} s for an outage of ${real} s"
}
visible() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true; }
# Where the visible window titled $1 is, as X,Y.
place_of() {
    local X Y WIDTH HEIGHT SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$(visible "$1")")"
    echo "${X},${Y}"
}
# The tray icon's menu; its third entry hides and shows the overlay.
toggle_hidden() {
    xdotool mousemove 1268 788 click 3
    sleep 1
    xdotool key Down Down Down Return
    sleep 1
}
# The overlay alone, cropped from the screen (the compositor's translucency included).
overlay_shot() {
    local id X Y WIDTH HEIGHT SCREEN WINDOW
    id=$(visible "QX直播弹幕助手")
    [ -n "$id" ] || qx_fail "no overlay to photograph for $1"
    eval "$(xdotool getwindowgeometry --shell "$id")"
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "${QX_OUT}/$1.png"
    echo "screenshot ${QX_OUT}/$1.png"
}
# Waits up to $1 seconds for a line of the program's log after line $2 that matches $3.
wait_after() {
    for _ in $(seq $(($1 * 10))); do
        tail -n +"$(($2 + 1))" "$QX_APP_LOG" | grep -q -- "$3" && return 0
        sleep 0.1
    done
    return 1
}
chat_after() {
    local seconds="$1" m="$2"
    for _ in $(seq $((seconds * 10))); do
        tail -n +"$((m + 1))" "$QX_APP_LOG" | grep -q "overlay wrote chat=[1-9]" && return 0
        sleep 0.1
    done
    return 1
}

qx_start_x
qx_write_deploy "$work"

# ---- A: a drop while the overlay is hidden --------------------------------------------------
QX_SIM_LOG="${out}/qxsim-drop.log"
qx_start_sim "$bin" --rate 40 --drop-after 15
"${bin}/qxassistant" >"$QX_APP_LOG" 2>&1 &
QX_PIDS+=($!)
qx_login 10001 || qx_fail "no login window"
qx_wait_log "overlay shown" 20 || qx_fail "10001 did not open the overlay"
qx_wait_log "gift window shown" 10 || qx_fail "split_gift_message=1 did not open the gift window"
qx_wait_log "link state connected" 10 || qx_fail "the light did not turn green"
chat_after 10 0 || qx_fail "no chat at the start"
sleep 1
overlay_shot link-connected

placed=$(place_of "QX直播弹幕助手") gift_placed=$(place_of "QX直播弹幕助手－礼物")
toggle_hidden
[ -z "$(visible "QX直播弹幕助手")" ] || qx_fail "the menu did not hide the overlay"
[ -z "$(visible "QX直播弹幕助手－礼物")" ] || qx_fail "the gift window stayed up with the overlay hidden"
m=$(mark)
sim_mark=$(wc -l <"$QX_SIM_LOG")
for _ in $(seq 300); do
    tail -n +"$((sim_mark + 1))" "$QX_SIM_LOG" | grep -q "closed:" && break
    sleep 0.1
done
dropped=$(first_after "$QX_SIM_LOG" "$sim_mark" "closed:")
[ -n "$dropped" ] || qx_fail "qxsim did not drop the link"
wait_after 5 "$m" "link state reconnecting" || true
amber=$(first_after "$QX_APP_LOG" "$m" "link state reconnecting")
[ -n "$amber" ] || qx_fail "the light did not turn amber after the drop"
within "$amber" "$dropped" 2 || qx_fail "amber came $(elapsed "$amber" "$dropped") s after the drop"
echo "drop: amber after $(elapsed "$amber" "$dropped") s"
qx_wait_log "overlay gap line" 20 || qx_fail "no gap line after the drop"
check_gap "$dropped" "drop"
sleep 2
[ "$(gap_lines)" -eq 1 ] || qx_fail "$(gap_lines) gap lines after one drop"
[ -z "$(visible "QX直播弹幕助手")" ] || qx_fail "the reconnect showed the hidden overlay"
[ -z "$(visible "QX直播弹幕助手－礼物")" ] || qx_fail "the reconnect showed the hidden gift window"
toggle_hidden
[ -n "$(visible "QX直播弹幕助手")" ] || qx_fail "the menu did not show the overlay again"
[ -n "$(visible "QX直播弹幕助手－礼物")" ] || qx_fail "the gift window did not come back split"
[ "$(place_of "QX直播弹幕助手")" = "$placed" ] || qx_fail "shown again, the overlay moved"
[ "$(place_of "QX直播弹幕助手－礼物")" = "$gift_placed" ] || qx_fail "shown again, the gift window moved"

# ---- B: refused connections, then off the air, then silence -------------------------------------
m=$(mark)
kill "$QX_SIM_PID"
wait "$QX_SIM_PID" 2>/dev/null || true
stopped=$(now_seconds)
QX_SIM_LOG="${out}/qxsim-quiet.log"
# Off the air from 40 s to 90 s: the minute probe after the rejoin falls inside, the check a
# minute after it outside. Silent from 130 s for 120 s: after the rejoin that ends the off-air
# period, and its minute probe falls inside.
qx_start_sim "$bin" --rate 40 --offair-after 40 --offair-for 50 --mute-after 130 --mute-for 120
started=$(grep -m1 "qxsim ready" "$QX_SIM_LOG" | seconds_of)
qx_wait_log "overlay gap line" 30 1 || qx_fail "no gap line after qxsim started again"
check_gap "$stopped" "restart"
chat_after 10 "$m" || qx_fail "no chat after qxsim started again"
[ -n "$(visible "QX直播弹幕助手－礼物")" ] || qx_fail "the gift window went after the reconnect"
[ -n "$(visible "QX直播弹幕助手")" ] || qx_fail "the overlay went after the reconnect"

qx_wait_log "link state offair" 90 || qx_fail "the light never turned grey"
echo "off the air: grey $(elapsed "$(grep -m1 "link state offair" "$QX_APP_LOG" | seconds_of)" "$started") s after qxsim started"
sleep 1
overlay_shot link-offair
m=$(mark)
qx_wait_log "overlay back on air line" 75 || qx_fail "no \"主播重新开播\" after the host came back"
wait_after 5 "$m" "link state connected" || qx_fail "not green after the host came back"
chat_after 15 "$m" || qx_fail "no chat after the host came back"
[ "$(gap_lines)" -eq 2 ] || qx_fail "the off-air period added a gap line"

muted=$(awk -v s="$started" 'BEGIN { printf "%.3f\n", s + 130 }')
m=$(mark)
wait_after 110 "$m" "link state reconnecting" || qx_fail "the silent link was never noticed"
noticed=$(first_after "$QX_APP_LOG" "$m" "link state reconnecting")
within "$noticed" "$muted" 90 || qx_fail "the silence was noticed after $(elapsed "$noticed" "$muted") s"
echo "silence: noticed after $(elapsed "$noticed" "$muted") s"
sleep 2
overlay_shot link-reconnecting
qx_wait_log "overlay gap line" 120 2 || qx_fail "no gap line after the silence"
check_gap "$muted" "silence"
sleep 2
[ "$(gap_lines)" -eq 3 ] || qx_fail "$(gap_lines) gap lines after three outages"
chat_after 15 "$(mark)" || qx_fail "no chat after the silence"
[ -n "$(visible "QX直播弹幕助手－礼物")" ] || qx_fail "the gift window went after the silence"
echo "PASS: amber, gap lines, grey and back on the air; screenshots in ${out}"
