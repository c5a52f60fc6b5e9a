#!/usr/bin/env bash
# End to end: the running program controlled from the command line, under Xvfb against qxsim.
#   none running -> --status exits 3 with one line; one program per user (a plain second start
#   raises the first and exits 0); --status before and after the login; --toggle-pin pins
#   click-through (a click on the overlay reaches the window beneath, then no longer does after
#   --unpin); --toggle-show hides and shows; --quit ends it; a socket left by a killed program
#   does not stop the next start; a runtime folder open to others is refused (exit 1); a plain
#   start against a stopped program gives up after about 10 s (exit 1, naming its pid), and one
#   made while the old program ends runs once the old one is gone.
# Usage: e2e_control.sh BIN_DIR OUTPUT_DIR
set -euo pipefail
bin="$1"
out="$2"
source "$(cd "$(dirname "$0")" && pwd)/x_session.sh"
qx_e2e_begin "$out"
qx_appdata "$work"
qx_start_x
qx_write_deploy "$work"
QX_SIM_LOG="${out}/qxsim.log"
qx_start_sim "$bin" --rate 20

qx() { "${bin}/qxassistant" "$@"; }
# The value of key $1 in the JSON object $2.
json_key() { python3 -c 'import json,sys; print(json.dumps(json.loads(sys.argv[2])[sys.argv[1]]))' "$1" "$2"; }
expect_status() {
    local key="$1" want="$2" got
    got=$(json_key "$key" "$(qx --status)") || qx_fail "--status did not print JSON"
    [ "$got" = "$want" ] || qx_fail "--status: $key is $got, expected $want"
}
start_program() {
    QT_LOGGING_RULES="qx.forms.info=true;qx.control.info=true" "${bin}/qxassistant" \
        >>"$QX_APP_LOG" 2>&1 &
    app=$!
    QX_PIDS+=($app)
}
programs() { pgrep -c -x qxassistant -P $$ || true; }

# 1. Nothing runs: every command exits 3 with one line on stderr.
for command in --status --toggle-pin --unpin --quit; do
    set +e
    qx "$command" >"${work}/out.txt" 2>"${work}/err.txt"
    rc=$?
    set -e
    [ "$rc" -eq 3 ] || qx_fail "$command with no program exited $rc, expected 3"
    [ "$(wc -l <"${work}/err.txt")" -eq 1 ] || qx_fail "$command with no program: not one line"
    [ ! -s "${work}/out.txt" ] || qx_fail "$command with no program printed on stdout"
done
set +e
qx --no-such-option >/dev/null 2>&1
rc=$?
set -e
[ "$rc" -eq 2 ] || qx_fail "an unknown option exited $rc, expected 2"
# A runtime folder others can enter is not trusted: said so, exit 1 (not "none running").
chmod 755 "$XDG_RUNTIME_DIR"
set +e
qx --unpin 2>"${work}/err.txt"
rc=$?
set -e
chmod 700 "$XDG_RUNTIME_DIR"
[ "$rc" -eq 1 ] || qx_fail "--unpin with an open runtime folder exited $rc, expected 1"
grep -q "open to other users" "${work}/err.txt" || qx_fail "no reason given: $(cat "${work}/err.txt")"

xev -geometry 1280x770+0+0 -event button >"${work}/xev.log" 2>&1 &
QX_PIDS+=($!)
sleep 0.5
clicks_beneath() { grep -c "ButtonPress" "${work}/xev.log" || true; }

# 2. The program, then a plain second start: it raises the first and exits 0.
start_program
qx_wait_window "QX弹幕助手－登录" 30 >/dev/null || qx_fail "the login window did not appear"
qx_wait_log "control socket listening" 10 || qx_fail "the control socket did not open"
expect_status logged_in false
set +e
qx --pin 2>"${work}/err.txt"
rc=$?
set -e
[ "$rc" -eq 1 ] || qx_fail "--pin before the login exited $rc, expected 1"
timeout 20 "${bin}/qxassistant" || qx_fail "a second start did not exit 0"
qx_wait_log "control request raise" 5 || qx_fail "the second start did not reach the first"
[ "$(programs)" -eq 1 ] || qx_fail "a second program is running"

# 3. Logged in: --status tells the truth.
qx_login 10001 || qx_fail "no login window"
qx_wait_log "overlay shown" 20 || qx_fail "10001 did not open the overlay"
overlay=$(qx_wait_window "QX直播弹幕助手" 10) || qx_fail "no overlay window"
qx_wait_log "link state connected" 20 || qx_fail "the link did not connect"
status=$(qx --status) || qx_fail "--status failed while logged in"
echo "status: $status"
expect_status logged_in true
expect_status host_number 10001
expect_status pinned false
expect_status shown true
expect_status link_state '"connected"'

# 4. --toggle-pin: clicks go through the pinned overlay; --unpin: no longer.
eval "$(xdotool getwindowgeometry --shell "$overlay")"
click_overlay() { xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1; sleep 0.5; }
before=$(clicks_beneath)
click_overlay
[ "$(clicks_beneath)" -eq "$before" ] || qx_fail "a click went through the unpinned overlay"
qx --toggle-pin || qx_fail "--toggle-pin failed"
qx_wait_log "overlay click-through on" 5 || qx_fail "--toggle-pin did not pin"
expect_status pinned true
sleep 0.3
click_overlay
[ "$(clicks_beneath)" -gt "$before" ] || qx_fail "a click did not go through the pinned overlay"
qx_shot 01-pinned
qx --unpin || qx_fail "--unpin failed"
qx_wait_log "overlay click-through off" 5 || qx_fail "--unpin did not unpin"
expect_status pinned false
sleep 0.3
before=$(clicks_beneath)
click_overlay
[ "$(clicks_beneath)" -eq "$before" ] || qx_fail "a click went through after --unpin"

# 5. --toggle-show hides the overlay and shows it again; a second start shows the overlay.
qx --toggle-show || qx_fail "--toggle-show failed"
expect_status shown false
xdotool search --onlyvisible --name "^QX直播弹幕助手\$" >/dev/null 2>&1 &&
    qx_fail "the overlay is still visible after --toggle-show"
qx --toggle-show || qx_fail "the second --toggle-show failed"
expect_status shown true
qx_wait_window "QX直播弹幕助手" 5 >/dev/null || qx_fail "the overlay did not come back"
qx --toggle-show
raised=$(qx_log_has "control request raise")
timeout 20 "${bin}/qxassistant" || qx_fail "a second start while logged in did not exit 0"
qx_wait_log "control request raise" 5 "$raised" || qx_fail "the second start did not reach it"
expect_status shown true
qx_shot 02-raised

# 6. --quit ends the program with status 0; then none runs.
qx --quit || qx_fail "--quit failed"
for _ in $(seq 100); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$app" 2>/dev/null && qx_fail "--quit did not end the program"
wait "$app" || qx_fail "the program did not exit with status 0 after --quit"
set +e
qx --status 2>/dev/null
rc=$?
set -e
[ "$rc" -eq 3 ] || qx_fail "--status after --quit exited $rc, expected 3"

# 7. A program killed outright leaves its socket behind; the next start is not blocked.
listening=$(qx_log_has "control socket listening")
start_program
qx_wait_log "control socket listening" 30 "$listening" || qx_fail "the program did not start again"
kill -9 "$app"
wait "$app" 2>/dev/null || true
[ -S "${XDG_RUNTIME_DIR}/qxassistant.sock" ] || qx_fail "the killed program left no socket file"
set +e
qx --status 2>/dev/null
rc=$?
set -e
[ "$rc" -eq 3 ] || qx_fail "--status after a kill exited $rc, expected 3"
listening=$(qx_log_has "control socket listening")
start_program
qx_wait_log "control socket listening" 30 "$listening" || qx_fail "a stale socket blocked the start"
expect_status logged_in false

# 8. A stopped program holds the lock and answers nothing: a plain start waits about 10 s in all,
#    then names it and exits 1; the program, continued, still answers.
kill -STOP "$app"
SECONDS=0
set +e
timeout 60 "${bin}/qxassistant" 2>"${work}/err.txt"
rc=$?
set -e
waited=$SECONDS
kill -CONT "$app"
cat "${work}/err.txt"
[ "$rc" -eq 1 ] || qx_fail "a start against a stopped program exited $rc, expected 1"
[ "$waited" -le 14 ] || qx_fail "a start against a stopped program waited ${waited} s"
grep -q "pid ${app}" "${work}/err.txt" || qx_fail "the start did not name the stopped program"
expect_status logged_in false

# 9. A start made while the old program ends runs once the old one has let go of the lock.
old=$app
listening=$(qx_log_has "control socket listening")
qx --quit
start_program
qx_wait_log "control socket listening" 30 "$listening" || qx_fail "a start during an end did not run"
wait "$old" || qx_fail "the ended program did not exit with status 0"
expect_status logged_in false
qx --quit
wait "$app" || qx_fail "the restarted program did not exit with status 0"
echo "PASS: command-line control; screenshots in ${out}"
