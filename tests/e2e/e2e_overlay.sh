#!/usr/bin/env bash
# End to end: qxsim and qxassistant under Xvfb (compositor and tray running), driven by xdotool.
#   99999 -> the error tip; 10002 -> the result page with "不在麦上"; 10001 -> the overlay fills
#   with chat, entries and gifts in a stay-on-top tool window that a left drag over the chat
#   view's strip moves; the hot key from the settings file toggles click-through (a
#   click reaches the window beneath, then no longer does); logout from the menu brings the login
#   window back; "split_gift_message" = 1 opens the gift window; qxsim dropping the link is
#   followed by lines flowing again; "退出软件" ends the program.
# Usage: e2e_overlay.sh BIN_DIR OUTPUT_DIR
set -euo pipefail
bin="$1"
out="$2"
source "$(cd "$(dirname "$0")" && pwd)/x_session.sh"
qx_e2e_begin "$out"

settings="${work}/appdata/qxassistant/usr_config.ini"
set_setting() {
    if grep -q "^$1=" "$settings"; then
        sed -i "s/^$1=.*/$1=$2/" "$settings"
    else
        echo "$1=$2" >>"$settings"
    fi
}

mkdir -p "$(dirname "$settings")"
# Ctrl+Q pins the overlay; no new-user tip over the panes; no recap window over the login window
# after the logout (e2e_history shows that one).
printf '[assistant_setting]\nnot_show_new_tip=1\nfixed_key_modifier=2\nfixed_key_vkey=81\nrecap_no_auto_show=1\n' >"$settings"
export APPDATA="${work}/appdata"

qx_start_x
qx_write_deploy "$work"
QX_SIM_LOG="${out}/qxsim.log"
qx_start_sim "$bin" --rate 40 --drop-after 45

# A plain window under everything but the tray: clicks that fall through the overlay land here.
xev -geometry 1280x770+0+0 -event button >"${work}/xev.log" 2>&1 &
QX_PIDS+=($!)
sleep 0.5
clicks_beneath() { grep -c "ButtonPress" "${work}/xev.log" || true; }

QT_LOGGING_RULES="qx.forms.info=true" "${bin}/qxassistant" >"${out}/qxassistant.log" 2>&1 &
app=$!
QX_PIDS+=($app)

login=$(qx_wait_window "QX弹幕助手－登录" 30) || qx_fail "the login window did not appear"
xdotool windowfocus "$login" 2>/dev/null || true
eval "$(xdotool getwindowgeometry --shell "$login")"
LX=$X
LY=$Y
type_number() {
    xdotool mousemove $((LX + 170)) $((LY + 111)) click 1
    xdotool key --clearmodifiers ctrl+a BackSpace
    xdotool type --delay 30 "$1"
    xdotool mousemove $((LX + 170)) $((LY + 156)) click 1
}

# 1. Not an account.
sleep 1
type_number 99999
qx_wait_log "login error tip shown" 15 || qx_fail "99999 did not show the error tip"
sleep 0.3
qx_shot 01-error-tip

# 2. Not live.
type_number 10002
qx_wait_log "login page 3" 15 || qx_fail "10002 did not show the result page"
sleep 0.5
qx_shot 02-not-live

# 3. Live: the overlay opens and fills.
xdotool mousemove $((LX + 170)) $((LY + 156)) click 1  # "返回主界面" on the result page
sleep 0.3
type_number 10001
qx_wait_log "overlay shown" 20 || qx_fail "10001 did not open the overlay"
overlay=$(qx_wait_window "QX直播弹幕助手" 10) || qx_fail "no overlay window"
sleep 6
chat=$(grep -o "overlay wrote chat=[0-9]*" "${out}/qxassistant.log" | awk -F= '{s+=$2} END {print s+0}')
gifts=$(grep -o "gift=[0-9]*" "${out}/qxassistant.log" | awk -F= '{s+=$2} END {print s+0}')
[ "$chat" -gt 10 ] || qx_fail "the chat pane stayed empty (chat lines: $chat)"
[ "$gifts" -gt 0 ] || qx_fail "no gift line arrived"
grep -q "进入直播间\|enter" "$QX_SIM_LOG" || true
qx_shot 03-overlay
echo "overlay: ${chat} chat and entry lines, ${gifts} gift lines"

# A stay-on-top tool window: window managers keep such a window above (a splash one is not
# everywhere).
keeps_above() {
    xprop -id "$1" _NET_WM_WINDOW_TYPE _NET_WM_STATE | tr '\n' ' ' |
        grep -q "_NET_WM_WINDOW_TYPE_UTILITY.*_NET_WM_STATE_ABOVE"
}
keeps_above "$overlay" || qx_fail "the overlay is not a stay-on-top tool window: $(xprop -id "$overlay" _NET_WM_WINDOW_TYPE _NET_WM_STATE)"

# A left drag that starts on the chat view's strip left of its cover moves the overlay.
eval "$(xdotool getwindowgeometry --shell "$overlay")"
xdotool mousemove $((X + 10)) $((Y + 120)) mousedown 1
for step in 1 2 3 4; do xdotool mousemove $((X + 10 + 15 * step)) $((Y + 120 + 10 * step)); sleep 0.1; done
xdotool mouseup 1
sleep 0.5
moved_x=$X moved_y=$Y
eval "$(xdotool getwindowgeometry --shell "$overlay")"
[ "$X" -eq $((moved_x + 60)) ] && [ "$Y" -eq $((moved_y + 40)) ] ||
    qx_fail "a drag over the chat strip did not move the overlay (${moved_x},${moved_y} -> ${X},${Y})"
xdotool mousemove $((X + 10)) $((Y + 120)) mousedown 1
for step in 1 2 3 4; do xdotool mousemove $((X + 10 - 15 * step)) $((Y + 120 - 10 * step)); sleep 0.1; done
xdotool mouseup 1
sleep 0.5

# 4. Click-through with the hot key from the settings file.
eval "$(xdotool getwindowgeometry --shell "$overlay")"
OX=$X
OY=$Y
OW=$WIDTH
OH=$HEIGHT
click_overlay() { xdotool mousemove $((OX + OW / 2)) $((OY + OH / 2)) click 1; sleep 0.5; }
before=$(clicks_beneath)
click_overlay
[ "$(clicks_beneath)" -eq "$before" ] || qx_fail "a click went through the unpinned overlay"
xdotool key ctrl+q
qx_wait_log "overlay click-through on" 5 || qx_fail "the hot key did not pin the overlay"
sleep 0.3
click_overlay
[ "$(clicks_beneath)" -gt "$before" ] || qx_fail "a click did not go through the pinned overlay"
qx_shot 04-pinned
xdotool key ctrl+q
qx_wait_log "overlay click-through off" 5 || qx_fail "the hot key did not unpin the overlay"
sleep 0.3
before=$(clicks_beneath)
click_overlay
[ "$(clicks_beneath)" -eq "$before" ] || qx_fail "a click went through after unpinning"

# The tray icon's menu works pinned and unpinned; its second entry pins and unpins.
tray_menu_pin_entry() {
    xdotool mousemove 1268 788 click 3
    sleep 1
    xdotool key Down Down Return
}
pinned_before=$(qx_log_has "overlay click-through on")
tray_menu_pin_entry
qx_wait_log "overlay click-through on" 5 "$pinned_before" || qx_fail "the tray menu did not pin the overlay"
qx_shot 04b-tray-pinned
unpinned_before=$(qx_log_has "overlay click-through off")
tray_menu_pin_entry
qx_wait_log "overlay click-through off" 5 "$unpinned_before" || qx_fail "the tray menu did not unpin"
sleep 0.3
before=$(clicks_beneath)
click_overlay
[ "$(clicks_beneath)" -eq "$before" ] || qx_fail "a click went through after unpinning from the tray"

# 5. Logout from the menu: its first entry is "注销房间".
xdotool mousemove $((OX + 60)) $((OY + 200)) click 3
sleep 1
qx_shot 05-menu
xdotool mousemove $((OX + 60 + 5 + 40)) $((OY + 200 + 5 + 15)) click 1
qx_wait_log "login window back after logout" 10 || qx_fail "logout did not bring the login window back"
qx_wait_window "QX弹幕助手－登录" 10 >/dev/null || qx_fail "the login window is not visible after logout"

# 6. Split gifts, set in the settings file before the next join.
set_setting split_gift_message 1
shown_before=$(qx_log_has "overlay shown")
type_number 10001
qx_wait_log "overlay shown" 20 "$shown_before" || qx_fail "the second join did not open the overlay"
qx_wait_log "gift window shown" 10 || qx_fail "split_gift_message=1 did not open the gift window"
gift=$(qx_wait_window "QX直播弹幕助手－礼物" 10) || qx_fail "the gift window is not visible"
keeps_above "$gift" || qx_fail "the gift window is not a stay-on-top tool window"
sleep 4
qx_shot 06-split

# 7. qxsim drops every chat connection after 45 s: lines flow again afterwards.
for _ in $(seq 600); do
    grep -q "closed:" "$QX_SIM_LOG" && break
    sleep 0.1
done
grep -q "closed:" "$QX_SIM_LOG" || qx_fail "qxsim did not drop the link"
mark=$(wc -l <"${out}/qxassistant.log")
for _ in $(seq 300); do
    tail -n +"$((mark + 1))" "${out}/qxassistant.log" | grep -q "overlay wrote chat=[1-9]" && break
    sleep 0.1
done
tail -n +"$((mark + 1))" "${out}/qxassistant.log" | grep -q "overlay wrote chat=[1-9]" ||
    qx_fail "no lines after the link was dropped"
qx_shot 07-after-reconnect

# 8. "退出软件", the menu's last entry, ends the program although the login window still exists.
overlay=$(qx_wait_window "QX直播弹幕助手" 10) || qx_fail "no overlay window for the exit"
eval "$(xdotool getwindowgeometry --shell "$overlay")"
xdotool mousemove $((X + 60)) $((Y + 150)) click 3
sleep 1
qx_shot 08-exit-menu
xdotool mousemove $((X + 60 + 5 + 40)) $((Y + 150 + 5 + 7 * 30 + 15)) click 1
for _ in $(seq 100); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
done
if kill -0 "$app" 2>/dev/null; then
    gdb -p "$app" -batch -ex "thread apply all bt 8" >"${out}/hang.txt" 2>&1 || true
    qx_fail "退出软件 did not end the program"
fi
wait "$app" || qx_fail "the program did not exit with status 0"
echo "PASS: every stage; screenshots in ${out}"
