#!/usr/bin/env bash
# End to end, the overlay's companion windows: the settings window opened from the overlay's
# menu switches to the light skin and the extra-big font and the overlay follows; a count in the
# interaction window collects qxsim's song requests, topics and votes into the sorted list; a
# check for an update from the menu, with qxsim offering 1.3.0, opens page 1 of the prompt even
# though the automatic prompt for 1.3.0 was turned off.
# Usage: e2e_settings_interaction.sh BIN_DIR OUTPUT_DIR
set -euo pipefail
bin="$1"
out="$2"
source "$(cd "$(dirname "$0")" && pwd)/x_session.sh"
qx_e2e_begin "$out"

settings="${work}/appdata/qxassistant/usr_config.ini"
setting() { sed -n "s/^$1=//p" "$settings"; }

mkdir -p "$(dirname "$settings")"
# No new-user tip, and "不再提示" already chosen for 1.3.0: no automatic prompt at start.
printf '[assistant_setting]\nnot_show_new_tip=1\n1.3.0=1\n' >"$settings"
export APPDATA="${work}/appdata"

qx_start_x
qx_write_deploy "$work"
QX_SIM_LOG="${out}/qxsim.log"
qx_start_sim "$bin" --rate 40 --offer-version 1.3.0

QT_LOGGING_RULES="qx.forms.info=true" "${bin}/qxassistant" >"${out}/qxassistant.log" 2>&1 &
QX_PIDS+=($!)

login=$(qx_wait_window "QX弹幕助手－登录" 30) || qx_fail "the login window did not appear"
xdotool windowfocus "$login" 2>/dev/null || true
eval "$(xdotool getwindowgeometry --shell "$login")"
sleep 1
xdotool mousemove $((X + 170)) $((Y + 111)) click 1
xdotool type --delay 30 10001
xdotool mousemove $((X + 170)) $((Y + 156)) click 1
qx_wait_log "overlay shown" 20 || qx_fail "10001 did not open the overlay"
overlay=$(qx_wait_window "QX直播弹幕助手" 10) || qx_fail "no overlay window"
[ "$(qx_log_has "update prompt page 0")" -eq 0 ] || qx_fail "the prompt for 1.3.0 came although turned off"
sleep 2
eval "$(xdotool getwindowgeometry --shell "$overlay")"
OX=$X
OY=$Y
# The overlay's menu pops up 5 px right of and below the pointer; entries are 30 px high:
# 注销房间, 固定窗口, 隐藏窗口, 设置, 本场回顾, 检查更新, 浏览器源, 退出软件.
menu_entry() {
    xdotool mousemove $((OX + 60)) $((OY + 200)) click 3
    sleep 1
    xdotool mousemove $((OX + 60 + 5 + 40)) $((OY + 200 + 5 + 15 + 30 * $1)) click 1
}

# 1. Settings from the menu: light skin and extra-big font.
menu_entry 3
qx_wait_log "settings window shown" 10 || qx_fail "the menu did not open the settings window"
form=$(qx_wait_window "QX弹幕助手－设置" 10) || qx_fail "no settings window"
xdotool windowmove "$form" 660 120
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$form")"
SX=$X
SY=$Y
xdotool mousemove $((SX + 319)) $((SY + 252)) click 1  # 皮肤颜色：白色
qx_wait_log "settings skin 1" 5 || qx_fail "the light skin was not chosen"
xdotool mousemove $((SX + 398)) $((SY + 294)) click 1  # 字体大小：特大号
qx_wait_log "settings font 17 px" 5 || qx_fail "the extra-big font was not chosen"
[ "$(setting bk_color)" = 1 ] || qx_fail "bk_color was not stored"
[ "$(setting font_size)" = 2 ] || qx_fail "font_size was not stored"
sleep 2
qx_shot 11-settings-light-extra-big
xdotool mousemove $((SX + 538)) $((SY + 20)) click 1  # the frame's close button hides it
sleep 0.5
xdotool search --onlyvisible --name "^QX弹幕助手－设置\$" >/dev/null 2>&1 &&
    qx_fail "the settings window is still shown after closing"

# 2. A count: qxsim's song requests, topics and votes fill the sorted list.
xdotool mousemove $((OX + 245)) $((OY + 20)) click 1  # 互动
counter=$(qx_wait_window "QX直播弹幕助手－互动" 10) || qx_fail "互动 did not show the interaction window"
# A stay-on-top tool window like the overlay (window managers do not all keep a splash one above).
xprop -id "$counter" _NET_WM_WINDOW_TYPE _NET_WM_STATE | tr '\n' ' ' |
    grep -q "_NET_WM_WINDOW_TYPE_UTILITY.*_NET_WM_STATE_ABOVE" ||
    qx_fail "the interaction window is not a stay-on-top tool window: $(xprop -id "$counter" _NET_WM_WINDOW_TYPE _NET_WM_STATE)"
eval "$(xdotool getwindowgeometry --shell "$counter")"
xdotool mousemove $((X + 239)) $((Y + 20)) click 1  # 开始统计
qx_wait_log "interaction count started" 5 || qx_fail "the count did not start"
qx_wait_log "interaction keyword kind=[23]" 30 || qx_fail "no vote was counted"
qx_wait_log "interaction keyword kind=1" 30 || qx_fail "no song request was counted"
qx_wait_log "interaction keyword" 30 12 || qx_fail "the count stayed small"
sleep 1
qx_shot 12-interaction-count
echo "interaction: $(qx_log_has "interaction keyword") messages counted"

# 3. A check for an update from the menu: page 1 although 1.3.0 is not to be reminded of.
menu_entry 5
qx_wait_log "update prompt page 1" 20 || qx_fail "the menu's check did not open page 1 of the prompt"
qx_wait_window "QX弹幕助手－提示" 10 >/dev/null || qx_fail "the update prompt is not visible"
sleep 0.5
qx_shot 13-update-prompt
echo "PASS: every stage; screenshots in ${out}"
