#!/usr/bin/env bash
# The Wayland job: the program in a headless sway session with XWayland, against qxsim.
#   Which platform the program picks by itself; then, on XWayland: the login, --status,
#   --toggle-pin pinning and unpinning (do clicks reach the X11 window beneath?), the hot key
#   while an X11 window has the focus, "固定窗口" from the menu (it asks first: the hot key is no
#   way back there), --quit. What is found is compared with
#   wayland_expected.txt, which records today's limits.
# sway refuses to run as root, so as root it runs as uid 65534 with its own XDG_RUNTIME_DIR and
# lets root's X clients in with xhost. Exits 77 (skipped) when sway or XWayland cannot run here,
# unless QX_WAYLAND_REQUIRED=1 (scripts/test.sh sets it, having installed both): then that fails.
# Usage: e2e_wayland.sh BIN_DIR OUTPUT_DIR
set -euo pipefail
bin="$1"
out="$2"
here="$(cd "$(dirname "$0")" && pwd)"
source "${here}/x_session.sh"
qx_e2e_begin "$out"

skip() {
    if [ "${QX_WAYLAND_REQUIRED:-0}" = 1 ]; then
        echo "FAIL: $* (sway and XWayland were installed for this run, so they must start)"
        exit 1
    fi
    echo "SKIP: $*"
    exit 77
}
for tool in sway Xwayland xhost grim setpriv xdotool; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps.sh)"
done

# sway's own runtime folder, owned by the user it runs as.
wl_run=$(mktemp -d -t qx-wl.XXXXXX)
trap 'qx_stop_all; rm -rf "$work" "$wl_run"' EXIT
as_user=()
if [ "$(id -u)" -eq 0 ]; then
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    chown 65534:65534 "$wl_run"
fi
cat >"${wl_run}/config" <<'CONFIG'
xwayland enable
output HEADLESS-1 resolution 1280x800
exec sh -c 'echo "$DISPLAY" > "$XDG_RUNTIME_DIR/display.txt"'
CONFIG
[ ${#as_user[@]} -eq 0 ] || chown 65534:65534 "${wl_run}/config"
(cd "$wl_run" && exec "${as_user[@]}" env -i HOME="$wl_run" XDG_RUNTIME_DIR="$wl_run" \
    PATH=/usr/bin:/bin WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    sway -c "${wl_run}/config") >"${out}/sway.log" 2>&1 &
QX_PIDS+=($!)
for _ in $(seq 100); do
    [ -s "${wl_run}/display.txt" ] && break
    sleep 0.1
done
[ -s "${wl_run}/display.txt" ] || skip "sway did not start: $(tail -3 "${out}/sway.log")"
export DISPLAY
DISPLAY=$(cat "${wl_run}/display.txt")
export WAYLAND_DISPLAY="${wl_run}/wayland-1"
as_sway() { "${as_user[@]}" env XDG_RUNTIME_DIR="$wl_run" WAYLAND_DISPLAY=wayland-1 DISPLAY="$DISPLAY" "$@"; }
as_sway xhost "+si:localuser:$(id -un)" >/dev/null
for _ in $(seq 100); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
done
xdpyinfo >/dev/null 2>&1 || skip "XWayland did not start on ${DISPLAY}"
shot() { as_sway grim "${wl_run}/shot.png" && cp "${wl_run}/shot.png" "${out}/$1.png"; }

# The program's own runtime folder (its control socket), apart from sway's.
QX_RUNTIME_DIR=$(mktemp -d -t qx-run.XXXXXX)
export XDG_RUNTIME_DIR="$QX_RUNTIME_DIR"
qx_appdata "$work" not_show_new_tip=1 fixed_key_modifier=2 fixed_key_vkey=81
qx_write_deploy "$work"
QX_SIM_LOG="${out}/qxsim.log"
qx_start_sim "$bin" --rate 10

found="${out}/wayland_found.txt"
: >"$found"
record() { echo "$1=$2" | tee -a "$found"; }
start_program() {
    QT_LOGGING_RULES="qx.forms.info=true;qx.control.info=true" "${bin}/qxassistant" \
        >>"$QX_APP_LOG" 2>&1 &
    app=$!
    QX_PIDS+=($app)
}
stop_program() {
    "${bin}/qxassistant" --quit || qx_fail "--quit failed"
    wait "$app" || qx_fail "the program did not exit with status 0"
}
expect_status() {
    local got
    got=$(python3 -c 'import json,sys; print(json.dumps(json.loads(sys.argv[2])[sys.argv[1]]))' \
        "$1" "$("${bin}/qxassistant" --status)") || qx_fail "--status did not answer"
    [ "$got" = "$2" ] || qx_fail "--status: $1 is $got, expected $2"
}

# 1. The platform the program picks by itself.
start_program
qx_wait_log "login page 0" 30 || qx_fail "the program did not start in the Wayland session"
if qx_wait_window "QX弹幕助手－登录" 5 >/dev/null; then platform=x11; else platform=wayland; fi
record platform_unchosen "$platform"
stop_program

# 2. On XWayland: log in, with an X11 window beneath the overlay.
xev -geometry 1280x770+0+0 -event button >"${work}/xev.log" 2>&1 &
QX_PIDS+=($!)
sleep 1
clicks_beneath() { grep -c "ButtonPress" "${work}/xev.log" || true; }
QT_QPA_PLATFORM=xcb start_program
qx_login 10001 || qx_fail "no login window on XWayland"
qx_wait_log "overlay shown" 20 || qx_fail "10001 did not open the overlay"
overlay=$(qx_wait_window "QX直播弹幕助手" 10) || qx_fail "no overlay window"
qx_wait_log "link state connected" 20 || qx_fail "the link did not connect"
expect_status logged_in true
expect_status pinned false
expect_status shown true
expect_status link_state '"connected"'
sleep 2
shot 01-overlay

# 3. --toggle-pin pins and unpins; do clicks reach the window beneath?
eval "$(xdotool getwindowgeometry --shell "$overlay")"
click_passes() {
    local before
    before=$(clicks_beneath)
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
    sleep 0.5
    if [ "$(clicks_beneath)" -gt "$before" ]; then echo yes; else echo no; fi
}
record unpinned_click_passes "$(click_passes)"
"${bin}/qxassistant" --toggle-pin || qx_fail "--toggle-pin failed"
qx_wait_log "overlay click-through on" 5 || qx_fail "--toggle-pin did not pin"
expect_status pinned true
sleep 0.3
record pinned_click_passes "$(click_passes)"
shot 02-pinned
"${bin}/qxassistant" --toggle-pin || qx_fail "the second --toggle-pin failed"
qx_wait_log "overlay click-through off" 5 || qx_fail "--toggle-pin did not unpin"
expect_status pinned false

# 4. The hot key while an X11 window (the one beneath) has the focus.
xdotool mousemove 20 780 click 1
sleep 0.5
pinned_before=$(qx_log_has "overlay click-through on")
xdotool key ctrl+q
if qx_wait_log "overlay click-through on" 5 "$pinned_before"; then hot=yes; else hot=no; fi
record hotkey_with_x11_focus "$hot"
if [ "$hot" = yes ]; then
    unpinned_before=$(qx_log_has "overlay click-through off")
    xdotool key ctrl+q
    qx_wait_log "overlay click-through off" 5 "$unpinned_before" || qx_fail "Ctrl+Q did not unpin"
fi
# Keep-above: once the window beneath had the focus, is the unpinned overlay still on top?
sleep 0.3
record unpinned_click_passes_after_focus_beneath "$(click_passes)"
shot 03-after-focus-beneath

# 5. "固定窗口" from the overlay's menu (its second entry) with the hot key grabbed and no tray:
#    the hot key fires only while an X11 window has the focus, so the menu asks first.
asked_before=$(qx_log_has "pin question shown")
pinned_before=$(qx_log_has "overlay click-through on")
xdotool mousemove $((X + 60)) $((Y + 200)) click 3
sleep 1
xdotool mousemove $((X + 60 + 5 + 40)) $((Y + 200 + 5 + 15 + 30)) click 1
if qx_wait_log "pin question shown" 5 "$asked_before"; then asks=yes; else asks=no; fi
[ "$(qx_log_has "overlay click-through on")" -eq "$pinned_before" ] ||
    qx_fail "the menu pinned at once in a Wayland session without a tray"
record menu_pin_asks_first "$asks"
shot 04-pin-question
stop_program

# 6. What was found against what is expected today.
grep -v '^#' "${here}/wayland_expected.txt" | grep -v '^$' >"${work}/expected.txt"
if ! diff -u "${work}/expected.txt" "$found"; then
    qx_fail "the Wayland session behaves differently from wayland_expected.txt (diff above)"
fi
echo "PASS: the Wayland session as expected; screenshots in ${out}"
