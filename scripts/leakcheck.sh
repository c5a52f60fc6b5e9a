#!/usr/bin/env bash
# Leak check: the real program under valgrind's memcheck with a live room streaming 40 events a
# second (chat, entries, gifts) under Xvfb for a while, then ended with SIGTERM the way a desktop
# session ends it, so every window, thread and the reporter shut down in their usual order.
# Fails when memory definitely lost was allocated by our code (the program or libBeacon.so), or
# when valgrind reports a memory error there: one of the first nine frames is in this tree.
# Losses and false alarms of system libraries on their own (fontconfig, GLib, D-Bus, xcb, Qt's
# vectorised string code) are counted but do not fail the run.
#   scripts/leakcheck.sh [SECONDS] [BIN_DIR]     default 120 seconds, build/bin
# Not a ctest: valgrind makes everything some twenty times slower.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-120}"
bin="$(cd "${2:-build/bin}" && pwd)"
source tests/e2e/x_session.sh
command -v valgrind >/dev/null || { echo "valgrind is missing: bash scripts/install-deps.sh" >&2; exit 1; }

out=$(mktemp -d -t qx-leak.XXXXXX)
trap 'qx_stop_all; echo "logs in ${out}"' EXIT
log="${out}/qxassistant.log"
QX_APP_LOG="$log"
vg="${out}/valgrind.log"
QX_SIM_LOG="${out}/qxsim.log"
qx_appdata "${out}"

qx_start_x
qx_write_deploy "$out"
qx_start_sim "$bin" --rate 40

QT_LOGGING_RULES="qx.forms.info=true" valgrind --tool=memcheck --leak-check=full \
    --show-leak-kinds=definite --errors-for-leak-kinds=definite --num-callers=40 \
    --fullpath-after= --log-file="$vg" "${bin}/qxassistant" >"$log" 2>&1 &
app=$!
QX_PIDS+=($app)
qx_login 10001 240 || qx_fail "no login window"
qx_wait_window "QX直播弹幕助手" 240 >/dev/null || qx_fail "10001 did not open the overlay"
echo "overlay open under valgrind; streaming for ${seconds} s"
sleep "$seconds"
grep -q "overlay wrote chat=[1-9]" "$log" || qx_fail "no chat lines were written"

kill -TERM "$app"
for _ in $(seq 3000); do
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$app" 2>/dev/null && qx_fail "the program did not end within 5 minutes of SIGTERM"
wait "$app" || qx_fail "the program did not exit with status 0 after SIGTERM"

grep -E "definitely lost:|indirectly lost:|ERROR SUMMARY" "$vg" || qx_fail "valgrind wrote no summary"
# Records are separated by lines of the process number alone; the innermost frame is "at", its
# callers "by".
ours=$(awk -v root="$PWD/" '
    function finish() {
        if (kind && mine) { n++; printf "%s", text > "/dev/stderr" }
        kind = 0; mine = 0; frames = 0; text = ""
    }
    /^==[0-9]+== *$/ { finish(); next }
    {
        text = text $0 "\n"
        if ($0 ~ /definitely lost in loss record|Invalid (read|write|free)|uninitialised|Mismatched/) kind = 1
        if ($0 ~ /^==[0-9]+==    (at|by) /) {
            if (frames <= 8 && index($0, root)) mine = 1
            frames++
        }
    }
    END { finish(); print n + 0 }' "$vg")
lost=$(grep -c "definitely lost in loss record" "$vg" || true)
errors=$(grep -cE "^==[0-9]+== (Invalid (read|write|free)|.*uninitialised|Mismatched)" "$vg" || true)
echo "definitely-lost records: ${lost}; memory errors: ${errors}; of these in our code: ${ours}"
[ "$ours" -eq 0 ] || qx_fail "memory lost or misused in our code (records above; full log ${vg})"
echo "PASS: nothing definitely lost and no memory error in our code"
