#!/usr/bin/env bash
# End to end, fair counting and the sense of the room: qxsim sends exactly 120 chat messages a
# minute (--chat-only --rate 2) from 12 viewers (--viewers 12). The overlay's activity meter reads
# 115-125 within 60 s of the start and still does after a minute; its tooltip holds the sparkline.
# A count with "每人一票" (on from the settings file) over 20 votes counts each of the 12 viewers
# once; the song queue ("点歌队列") merges the requests and a row is marked played.
# Hiding the overlay stops the meter's timer. Viewers' first lines carry "新" (on here).
# Screenshots: interaction-fair.png, song-queue.png, activity-meter.png in OUTPUT_DIR.
# Usage: e2e_interaction_fair.sh BIN_DIR OUTPUT_DIR
set -euo pipefail
bin="$1"
out="$2"
source "$(cd "$(dirname "$0")" && pwd)/x_session.sh"
qx_e2e_begin "$out"
qx_appdata "$work" not_show_new_tip=1 one_vote_per_viewer=1 mark_new_viewer=1

qx_start_x
qx_write_deploy "$work"
QX_SIM_LOG="${out}/qxsim.log"
qx_start_sim "$bin" --chat-only --rate 2 --viewers 12

QT_LOGGING_RULES="qx.forms.info=true" "${bin}/qxassistant" >"$QX_APP_LOG" 2>&1 &
QX_PIDS+=($!)

visible() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1 || true; }
# Crops the screen to the rectangle holding the windows titled $2, $3, ... (plus $1 px around
# them) into OUTPUT_DIR/NAME.png; NAME is the last argument.
crop_windows() {
    local pad="$1" name="${!#}" x0=100000 y0=100000 x1=0 y1=0 id X Y WIDTH HEIGHT SCREEN WINDOW
    shift
    for title in "${@:1:$(($# - 1))}"; do
        id=$(visible "$title")
        [ -n "$id" ] || qx_fail "no window \"$title\" for $name"
        eval "$(xdotool getwindowgeometry --shell "$id")"
        ((X < x0)) && x0=$X
        ((Y < y0)) && y0=$Y
        ((X + WIDTH > x1)) && x1=$((X + WIDTH))
        ((Y + HEIGHT > y1)) && y1=$((Y + HEIGHT))
    done
    x0=$((x0 - pad < 0 ? 0 : x0 - pad))
    y0=$((y0 - pad < 0 ? 0 : y0 - pad))
    import -window root -crop "$((x1 - x0 + pad))x$((y1 - y0 + pad))+${x0}+${y0}" +repage \
        "${QX_OUT}/${name}.png"
    echo "screenshot ${QX_OUT}/${name}.png"
}
# The last reading of the meter in the log.
last_reading() { grep -o "overlay activity [0-9]*/min" "$QX_APP_LOG" | tail -1 | grep -o "[0-9]*" | head -1; }
# The last count logged for a vote row: kind 2 is "1", kind 3 is "2".
last_vote_count() {
    { grep -o "interaction keyword kind=$1 count=[0-9]*" "$QX_APP_LOG" || true; } |
        tail -1 | sed 's/.*count=//'
}

qx_login 10001
qx_wait_log "overlay shown" 20 || qx_fail "10001 did not open the overlay"
start=$(date +%s)
overlay=$(qx_wait_window "QX直播弹幕助手" 10) || qx_fail "no overlay window"
qx_wait_log "overlay activity timer on" 5 || qx_fail "the meter's timer did not start with the overlay"
sleep 1
eval "$(xdotool getwindowgeometry --shell "$overlay")"
OX=$X
OY=$Y

# 1. The count, started at once: it needs 20 votes.
xdotool mousemove $((OX + 245)) $((OY + 20)) click 1  # 互动
counter=$(qx_wait_window "QX直播弹幕助手－互动" 10) || qx_fail "互动 did not show the interaction window"
eval "$(xdotool getwindowgeometry --shell "$counter")"
CX=$X
CY=$Y
xdotool mousemove $((CX + 239)) $((CY + 20)) click 1  # 开始统计
qx_wait_log "interaction count started" 5 || qx_fail "the count did not start"

# 2. The meter: 115-125 within 60 s of the start.
reached=""
while [ $(($(date +%s) - start)) -le 60 ]; do
    r=$(last_reading)
    if [ -n "$r" ] && [ "$r" -ge 115 ] && [ "$r" -le 125 ]; then
        reached=$(($(date +%s) - start))
        break
    fi
    sleep 0.5
done
[ -n "$reached" ] || qx_fail "the meter never read 115-125 in the first 60 s (last: $(last_reading))"
echo "meter: $(last_reading)条/分 after ${reached} s"
sleep $((start + 66 - $(date +%s) > 0 ? start + 66 - $(date +%s) : 0))
r=$(last_reading)
[ "$r" -ge 115 ] && [ "$r" -le 125 ] || qx_fail "after a minute the meter reads ${r}, not 115-125"
echo "meter after 66 s: ${r}条/分"

# 3. "每人一票": 20 votes from 12 viewers count at most 12 (every message would count 20).
qx_wait_log "interaction message kind=[23]" 150 19 || qx_fail "qxsim sent too few votes"
ones=$(last_vote_count 2)
twos=$(last_vote_count 3)
votes=$(qx_log_has "interaction message kind=[23]")
total=$((${ones:-0} + ${twos:-0}))
echo "votes: ${votes} messages, counted 1=${ones:-0} 2=${twos:-0}"
[ "$total" -ge 1 ] && [ "$total" -le 12 ] ||
    qx_fail "${votes} votes from 12 viewers counted ${total} with 每人一票"
xdotool mousemove $((CX + 30)) $((CY + 20)) click 1  # 统计
sleep 1
crop_windows 10 "QX直播弹幕助手" "QX直播弹幕助手－互动" interaction-fair

# 4. The song queue: merged rows; the first one marked played moves down, struck through.
xdotool mousemove $((CX + 128)) $((CY + 20)) click 1  # 点歌队列
sleep 0.5
xdotool mousemove $((CX + 60)) $((CY + 88)) click 1  # the first row
xdotool mousemove $((CX + 204)) $((CY + 64)) click 1  # 已播
qx_wait_log "song queue row played" 5 || qx_fail "已播 did not mark the row played"
xdotool mousemove $((CX + 140)) $((CY + 200))
sleep 1
crop_windows 10 "QX直播弹幕助手" "QX直播弹幕助手－互动" song-queue

# 5. The meter's tooltip: the sparkline and the session's peak.
at=$(grep -o "overlay activity label at [0-9]*,[0-9]*" "$QX_APP_LOG" | tail -1 | sed 's/.* at //')
[ -n "$at" ] || qx_fail "the meter's place was not logged"
xdotool mousemove $((OX + ${at%,*} - 3)) $((OY + ${at#*,}))
sleep 0.3
xdotool mousemove $((OX + ${at%,*})) $((OY + ${at#*,}))
sleep 2
eval "$(xdotool getwindowgeometry --shell "$overlay")"
import -window root -crop "480x220+$((OX > 10 ? OX - 10 : 0))+$((OY > 10 ? OY - 10 : 0))" +repage \
    "${QX_OUT}/activity-meter.png"
echo "screenshot ${QX_OUT}/activity-meter.png"

# 6. Hidden, the meter does no work: its timer stops, and starts again when shown.
xdotool mousemove 1268 788 click 3  # the tray menu's third entry hides and shows the overlay
sleep 1
xdotool key Down Down Down Return
qx_wait_log "overlay activity timer off" 5 || qx_fail "hiding the overlay did not stop the meter's timer"
[ -z "$(visible "QX直播弹幕助手")" ] || qx_fail "the tray menu did not hide the overlay"
xdotool mousemove 1268 788 click 3
sleep 1
xdotool key Down Down Down Return
qx_wait_log "overlay activity timer on" 5 1 || qx_fail "showing the overlay again did not start the meter"
echo "PASS: meter, 每人一票 and the song queue; screenshots in ${out}"
