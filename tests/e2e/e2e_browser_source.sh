#!/usr/bin/env bash
# The browser-source page in headless chromium (tests/e2e/browser/page_test.mjs) against the
# program under Xvfb joined to 10001 on qxsim (--stamp --markup). The overlay's painted chat lines
# come from QX_LATENCY_LOG; the page's picture goes to OUTPUT_DIR/browser-source.png.
# Usage: e2e_browser_source.sh BIN_DIR OUTPUT_DIR [STREAM_SECONDS]
set -euo pipefail
bin="$1"
out="$2"
seconds="${3:-30}"
here="$(cd "$(dirname "$0")" && pwd)"
source "${here}/x_session.sh"
qx_e2e_begin "$out"

command -v chromium >/dev/null || qx_fail "chromium is missing (scripts/install-deps.sh installs it)"
command -v npm >/dev/null || qx_fail "npm is missing (scripts/install-deps.sh installs it)"
# playwright-core as locked, installed beside the output rather than in the source tree.
mkdir -p "${out}/node"
cp "${here}/browser/package.json" "${here}/browser/package-lock.json" "${here}/browser/page_test.mjs" "${out}/node/"
(cd "${out}/node" && npm ci --no-audit --no-fund --loglevel=error >/dev/null) || qx_fail "npm ci failed"

token=0123456789abcdef0123456789abcdef
port=$(qx_free_port)
# No recap window over the login window when the test leaves the room and joins again.
qx_appdata "$work" not_show_new_tip=1 recap_no_auto_show=1 "page_port=${port}" "page_token=${token}"
qx_start_x
qx_write_deploy "$work"
QX_SIM_LOG="${out}/qxsim.log"
qx_start_sim "$bin" --rate 10 --stamp --markup

latency="${out}/overlay-lines.txt"
QX_LATENCY_LOG="$latency" QT_LOGGING_RULES="qx.forms.info=true;qx.page.info=true" \
    "${bin}/qxassistant" >"$QX_APP_LOG" 2>&1 &
QX_PIDS+=($!)
qx_login 10001 30 || qx_fail "the login window did not appear"
qx_wait_log "browser-source page on port" 30 || qx_fail "the page server did not start"
port=$(grep -o "browser-source page on port [0-9]*" "$QX_APP_LOG" | tail -1 | awk '{print $NF}')
qx_wait_log "overlay shown" 20 || qx_fail "the overlay did not open"

# The window "浏览器源" from the overlay's menu (its sixth entry) shows the URL.
overlay=$(qx_wait_window "QX直播弹幕助手" 10) || qx_fail "no overlay window"
sleep 1
eval "$(xdotool getwindowgeometry --shell "$overlay")"
xdotool mousemove $((X + 60)) $((Y + 200)) click 3
sleep 1
xdotool mousemove $((X + 60 + 5 + 40)) $((Y + 200 + 5 + 15 + 30 * 6)) click 1
qx_wait_log "browser-source window shown" 10 || qx_fail "the menu did not open the window 浏览器源"
window=$(qx_wait_window "浏览器源" 10) || qx_fail "the window 浏览器源 is not visible"
sleep 0.5
import -window "$window" "${out}/window.png"
xdotool windowclose "$window" 2>/dev/null || xdotool windowunmap "$window" || true

node "${out}/node/page_test.mjs" "http://127.0.0.1:${port}/overlay/${token}" "$latency" \
    "$QX_SIM_PID" "$out" "$seconds" &
tester=$!
QX_PIDS+=($tester)

# Asked by the browser test: leave the room from the overlay's menu ("注销房间", its first entry)
# and join again, so the page loses its connection and must resume.
for _ in $(seq $(((seconds + 60) * 10))); do
    [ -e "${out}/rejoin.request" ] && break
    kill -0 "$tester" 2>/dev/null || break
    sleep 0.1
done
if [ -e "${out}/rejoin.request" ]; then
    overlay=$(qx_wait_window "QX直播弹幕助手" 10) || qx_fail "no overlay window to leave the room from"
    eval "$(xdotool getwindowgeometry --shell "$overlay")"
    xdotool mousemove $((X + 60)) $((Y + 200)) click 3
    sleep 1
    xdotool mousemove $((X + 60 + 5 + 40)) $((Y + 200 + 5 + 15)) click 1
    qx_wait_log "browser-source page stopped" 10 || qx_fail "leaving the room did not stop the page"
    sleep 2
    shown=$(qx_log_has "overlay shown")
    qx_login 10001 30 || qx_fail "the login window did not come back"
    qx_wait_log "overlay shown" 20 "$shown" || qx_fail "the second join did not open the overlay"
fi
wait "$tester" || qx_fail "the browser test failed"
echo "PASS: browser-source page; picture in ${out}/browser-source.png"
