#!/usr/bin/env bash
# End to end: the hot key tells the truth, under Xvfb against qxsim.
#   another X client holds Ctrl+Q first -> the program logs once that the key is taken and the
#   settings window says "该快捷键已被其他程序占用" beside the field; that client goes and the
#   keyboard mapping changes (q moves to another keycode) -> the program grabs the key again on
#   its new keycode and Ctrl+Q pins and unpins the overlay.
# Usage: e2e_hotkey.sh BIN_DIR OUTPUT_DIR
set -euo pipefail
bin="$1"
out="$2"
source "$(cd "$(dirname "$0")" && pwd)/x_session.sh"
qx_e2e_begin "$out"
# Ctrl+Q pins the overlay.
qx_appdata "$work" not_show_new_tip=1 fixed_key_modifier=2 fixed_key_vkey=81
qx_start_x
qx_write_deploy "$work"
QX_SIM_LOG="${out}/qxsim.log"
qx_start_sim "$bin" --rate 10

# 1. Another program takes Ctrl+Q (Control is X modifier mask 4, q is key sym 0x71).
"${bin}/grab_key" 0x71 4 >"${work}/grab.log" 2>&1 &
grabber=$!
QX_PIDS+=($grabber)
for _ in $(seq 50); do
    grep -q "grabbed" "${work}/grab.log" && break
    sleep 0.1
done
grep -q "grabbed" "${work}/grab.log" || qx_fail "the other client did not grab Ctrl+Q: $(cat "${work}/grab.log")"

QT_LOGGING_RULES="qx.forms.info=true;qx.forms.hotkey.info=true" "${bin}/qxassistant" \
    >"$QX_APP_LOG" 2>&1 &
QX_PIDS+=($!)
qx_login 10001 || qx_fail "no login window"
qx_wait_log "overlay shown" 20 || qx_fail "10001 did not open the overlay"
overlay=$(qx_wait_window "QX直播弹幕助手" 10) || qx_fail "no overlay window"
qx_wait_log "the hot key is taken by another program" 10 || qx_fail "the refused grab was not logged"

# 2. The settings window says so beside the field.
eval "$(xdotool getwindowgeometry --shell "$overlay")"
xdotool mousemove $((X + 60)) $((Y + 200)) click 3
sleep 1
xdotool mousemove $((X + 60 + 5 + 40)) $((Y + 200 + 5 + 15 + 30 * 3)) click 1  # 设置
qx_wait_log "settings window shown" 10 || qx_fail "the menu did not open the settings window"
qx_wait_log "settings hot key note: 该快捷键已被其他程序占用" 5 ||
    qx_fail "the settings window did not say the key is taken"
sleep 1
qx_shot 01-hotkey-taken
[ "$(qx_log_has "the hot key is taken by another program")" -eq 1 ] ||
    qx_fail "the refusal was logged more than once"

# 3. The other program goes; the keyboard mapping changes: q moves to a's keycode and back is
#    not needed (the X server ends with the test). The grab follows q to its new keycode.
kill "$grabber"
wait "$grabber" 2>/dev/null || true
q_code=$(xmodmap -pke | awk '$4 == "q" && !c {c = $2} END {print c}')
a_code=$(xmodmap -pke | awk '$4 == "a" && !c {c = $2} END {print c}')
[ -n "$q_code" ] && [ -n "$a_code" ] || qx_fail "no keycodes for q and a in the keymap"
xmodmap -e "keycode ${q_code} = a A" -e "keycode ${a_code} = q Q"
qx_wait_log "hot key grabbed on keycode ${a_code}" 10 ||
    qx_fail "the hot key was not grabbed again on q's new keycode ${a_code}"
xdotool mousemove 5 5
xdotool key ctrl+q
qx_wait_log "overlay click-through on" 5 || qx_fail "Ctrl+Q did not pin after the keymap change"
qx_shot 02-pinned-after-remap
xdotool key ctrl+q
qx_wait_log "overlay click-through off" 5 || qx_fail "Ctrl+Q did not unpin after the keymap change"
echo "PASS: hot key taken and remapped; screenshots in ${out}"
