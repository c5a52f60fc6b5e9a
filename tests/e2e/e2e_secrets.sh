#!/usr/bin/env bash
# No secret of the deployment file leaks into what runs print or log: qxsim, the program (every
# logging category on, its log file included) and the reports libBeacon.so sends are run through
# a login, live traffic with hostile frames, a dropped link and its reconnect; then every output
# is searched for the HTTP credentials (plain and as a basic-auth header), the device token and
# the three report keys.
# Usage: e2e_secrets.sh BIN_DIR OUTPUT_DIR
set -euo pipefail
bin="$1"
out="$2"
source "$(cd "$(dirname "$0")" && pwd)/x_session.sh"
qx_e2e_begin "$out"

# Distinctive values, each found nowhere else in the tree.
user="qxsecretuser"
password="Zq8pW3vR7nT2kLmX"
token="DTOKEN7x9Qm2Wv5Rz8Kp3Ls6Yt1Hn4"  # 30 characters
handoff="HOFFb4se9Jd2Lx7Qc5Vn8Rt3Wm6Kp1Zg0"  # 33 characters
report_key="RKEY4u8Zp2"
legacy_key="LKEY7w3Xq9"
[ ${#token} -eq 30 ] && [ ${#handoff} -eq 33 ] && [ ${#report_key} -eq 10 ] &&
    [ ${#legacy_key} -eq 10 ] || qx_fail "a test value has the wrong length"

qx_appdata "${work}"

qx_start_x
qx_write_deploy "$work"
{
    echo "http_credentials=${user}:${password}"
    echo "device_token=${token}"
    echo "handoff_base=${handoff}"
    echo "report_key=${report_key}"
    echo "legacy_key=${legacy_key}"
} >>"${work}/deploy.ini"
QX_SIM_LOG="${out}/qxsim.log"
qx_start_sim "$bin" --rate 40 --hostile --drop-after 12

# The program's file log lives beside the executable; only what this run adds is searched.
file_log="${bin}/logs/qxassistant.log"
log_mark=$(stat -c %s "$file_log" 2>/dev/null || echo 0)

QT_LOGGING_RULES="*.debug=true" "${bin}/qxassistant" >"${out}/qxassistant.log" 2>&1 &
QX_PIDS+=($!)
app=$!

qx_login 10001 || qx_fail "the login window did not appear"
qx_wait_window "QX直播弹幕助手" 30 >/dev/null || qx_fail "10001 did not open the overlay"

# Past the first drop and the reconnect that follows it, with reports sent on the way.
for _ in $(seq 300); do
    [ "$(grep -c "closed:" "$QX_SIM_LOG" || true)" -ge 1 ] && break
    sleep 0.1
done
sleep 8
kill -0 "$app" 2>/dev/null || qx_fail "the program exited"
grep -q "closed:" "$QX_SIM_LOG" || qx_fail "qxsim did not drop the link"
qx_stop_all

tail -c +"$((log_mark + 1))" "$file_log" >"${out}/file_log.txt" 2>/dev/null || : >"${out}/file_log.txt"
basic=$(printf '%s' "${user}:${password}" | base64 -w0)
leaks=0
for secret in "$password" "${user}:${password}" "$basic" "$token" "$handoff" "$report_key" \
    "$legacy_key"; do
    for file in "${out}/qxassistant.log" "$QX_SIM_LOG" "${out}/file_log.txt"; do
        if grep -qaF -- "$secret" "$file"; then
            echo "LEAK: '${secret}' appears in ${file}" >&2
            leaks=$((leaks + 1))
        fi
    done
done
[ "$leaks" -eq 0 ] || exit 1
lines=$(cat "${out}/qxassistant.log" "$QX_SIM_LOG" "${out}/file_log.txt" | wc -l)
echo "PASS: no secret in ${lines} lines of output"
