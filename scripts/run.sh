#!/usr/bin/env bash
# Builds what is missing, starts the platform simulator and the program against it.
# Without a display it runs both under a virtual X server, logs in as the live account 10001 by
# itself and saves screenshots. Ctrl+C stops everything.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/install-deps.sh --run
build="${QX_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "$(nproc)" --target qxassistant qxsim
bin="${root}/${build}/bin"

source tests/e2e/x_session.sh
work=$(mktemp -d -t qxassistant-run.XXXXXX)
trap 'qx_stop_all; echo; echo "Stopped. Files of this run: ${work}"' EXIT
trap 'exit 130' INT TERM

qx_write_deploy "$work"
QX_SIM_LOG="${work}/qxsim.log"
qx_start_sim "$bin" --rate 20
echo "qxsim listens on 127.0.0.1:${QX_HTTP_PORT} (HTTP) and :${QX_CHAT_PORT} (chat); log: ${QX_SIM_LOG}"

headless=0
if [ -z "${DISPLAY:-}" ] || ! xdpyinfo >/dev/null 2>&1; then
    headless=1
    qx_start_x
    echo "No display: running under Xvfb on ${DISPLAY} with a compositor and a tray."
    # Nobody can click the new-user tip away here: a settings folder of this run's own skips it.
    export APPDATA="${work}/appdata"
    mkdir -p "${APPDATA}/qxassistant"
    printf '[assistant_setting]\nnot_show_new_tip=1\n' >"${APPDATA}/qxassistant/usr_config.ini"
fi

"${bin}/qxassistant" >"${work}/qxassistant.log" 2>&1 &
app=$!
QX_PIDS+=($app)

cat <<TEXT

qxassistant is running. In its window type one of these numbers and press 开启:
  10001  a live host: the overlay opens and fills with chat, viewers and gifts
  10002  a host who is not live: 不在麦上
  10003  a live room locked with a password: 直播间已加密
  any other number is not an account
Right-click the overlay (or the tray icon) for its menu. Ctrl+C stops qxsim and the program.
TEXT

if [ "$headless" = 1 ]; then
    shots="${work}/screenshots"
    mkdir -p "$shots"
    if win=$(qx_wait_window "QX弹幕助手－登录" 30); then
        xdotool windowfocus "$win" 2>/dev/null || true
        eval "$(xdotool getwindowgeometry --shell "$win")"
        import -window root "${shots}/01-login.png"
        xdotool mousemove $((X + 170)) $((Y + 111)) click 1 type --delay 50 "${QX_DEMO_NUMBER:-10001}"
        xdotool mousemove $((X + 170)) $((Y + 156)) click 1
        echo
        echo "Logged in as ${QX_DEMO_NUMBER:-10001} by itself (there is no screen to type on)."
    fi
    echo "Screenshots every 5 s go to ${shots}/ (the newest is overlay-latest.png)."
    i=2
    while kill -0 "$app" 2>/dev/null; do
        sleep 5
        import -window root "${shots}/overlay-latest.png" 2>/dev/null || true
        [ "$i" -le 6 ] && cp "${shots}/overlay-latest.png" "$(printf '%s/%02d-overlay.png' "$shots" "$i")"
        i=$((i + 1))
    done
else
    wait "$app" || true
fi
