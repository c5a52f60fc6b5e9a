# Helpers shared by the run command and the end-to-end test: a virtual X display with a
# compositor (for translucency) and a system tray, a deployment file on free ports, and qxsim.
# Source it; every process started here is recorded in QX_PIDS and stopped by qx_stop_all.

QX_PIDS=()

qx_free_port() {
    python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

# Starts Xvfb on the first free display from 90 on, then xcompmgr and trayer. Exports DISPLAY,
# and XDG_RUNTIME_DIR as a private folder of this session: the program allows one instance per
# runtime folder, so a program of another session (or another test) is never the one reached.
qx_start_x() {
    QX_RUNTIME_DIR=$(mktemp -d -t qx-run.XXXXXX)
    export XDG_RUNTIME_DIR="$QX_RUNTIME_DIR"
    local n=90
    while [ -e "/tmp/.X${n}-lock" ] || [ -e "/tmp/.X11-unix/X${n}" ]; do n=$((n + 1)); done
    Xvfb ":${n}" -screen 0 1280x800x24 -noreset -nolisten tcp >/dev/null 2>&1 &
    QX_PIDS+=($!)
    export DISPLAY=":${n}"
    for _ in $(seq 50); do
        xdpyinfo >/dev/null 2>&1 && break
        sleep 0.1
    done
    xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start on ${DISPLAY}" >&2; return 1; }
    xsetroot -solid '#3b4252' 2>/dev/null || true
    xcompmgr >/dev/null 2>&1 &
    QX_PIDS+=($!)
    trayer --edge bottom --align right --widthtype request --height 24 --transparent false \
        --tint 0x202020 >/dev/null 2>&1 &
    QX_PIDS+=($!)
    sleep 0.5
}

# Writes a deployment file whose services all point at qxsim on free ports; exports
# QXASSISTANT_DEPLOY, QX_HTTP_PORT and QX_CHAT_PORT.
qx_write_deploy() {
    local dir="$1"
    QX_HTTP_PORT=$(qx_free_port)
    QX_CHAT_PORT=$(qx_free_port)
    while [ "$QX_CHAT_PORT" = "$QX_HTTP_PORT" ]; do QX_CHAT_PORT=$(qx_free_port); done
    local base="http://127.0.0.1:${QX_HTTP_PORT}"
    {
        echo "[deploy]"
        for key in version_list_host client_config_host user_page_host server_lookup_host \
            user_log_host stats_host legacy_query_host; do
            echo "${key}=${base}"
        done
        echo "download_page=${base}/download"
    } >"${dir}/deploy.ini"
    export QXASSISTANT_DEPLOY="${dir}/deploy.ini" QX_HTTP_PORT QX_CHAT_PORT
}

# Starts qxsim (extra flags passed on) and waits until it listens. Its log goes to $QX_SIM_LOG.
qx_start_sim() {
    local bin="$1"; shift
    "${bin}/qxsim" --http-port "$QX_HTTP_PORT" --chat-port "$QX_CHAT_PORT" "$@" >"$QX_SIM_LOG" 2>&1 &
    QX_SIM_PID=$!
    QX_PIDS+=($QX_SIM_PID)
    for _ in $(seq 100); do
        grep -q "qxsim ready" "$QX_SIM_LOG" 2>/dev/null && return 0
        kill -0 "$QX_SIM_PID" 2>/dev/null || break
        sleep 0.1
    done
    echo "qxsim did not start:" >&2
    cat "$QX_SIM_LOG" >&2
    return 1
}

# The first window whose title is exactly $1, waiting up to $2 seconds.
qx_wait_window() {
    local title="$1" seconds="${2:-20}" id=""
    for _ in $(seq $((seconds * 10))); do
        id=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -1 || true)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

# Waits up to $2 seconds (default 30) for the login window, types the number $1 into it and
# presses its button. Fails when the window does not appear.
qx_login() {
    local number="$1" seconds="${2:-30}" login X Y WIDTH HEIGHT SCREEN WINDOW
    login=$(qx_wait_window "QX弹幕助手－登录" "$seconds") || return 1
    xdotool windowfocus "$login" 2>/dev/null || true
    eval "$(xdotool getwindowgeometry --shell "$login")"
    sleep 1
    xdotool mousemove $((X + 170)) $((Y + 111)) click 1
    xdotool key --clearmodifiers ctrl+a BackSpace
    xdotool type --delay 30 "$number"
    xdotool mousemove $((X + 170)) $((Y + 156)) click 1
}

# Begins an end-to-end test: a fresh folder $1 for the program's log and the screenshots, a
# scratch folder in $work that goes at exit, and every process started here stopped at exit.
qx_e2e_begin() {
    rm -rf "$1"
    mkdir -p "$1"
    work=$(mktemp -d -t qx-e2e.XXXXXX)
    trap 'qx_stop_all; rm -rf "$work"' EXIT
    QX_OUT="$1"
    QX_APP_LOG="$1/qxassistant.log"
}

# A fresh data folder under $1 for the program (exported as APPDATA) whose settings file holds
# the key=value lines given after $1, or only not_show_new_tip=1 (no new-user tips).
qx_appdata() {
    local base="$1"
    shift
    mkdir -p "${base}/appdata/qxassistant"
    [ $# -gt 0 ] || set -- not_show_new_tip=1
    { echo "[assistant_setting]"; printf '%s\n' "$@"; } >"${base}/appdata/qxassistant/usr_config.ini"
    export APPDATA="${base}/appdata"
}

# Reporting helpers for a script that sets QX_APP_LOG (the program's log) and, when it keeps
# screenshots, QX_OUT. qx_fail also shows the end of QX_SIM_LOG when qxsim was started.
qx_fail() {
    echo "FAIL: $*" >&2
    if [ -n "${QX_OUT:-}" ]; then import -window root "${QX_OUT}/failure.png" 2>/dev/null || true; fi
    echo "--- qxassistant (last lines)" >&2
    tail -40 "$QX_APP_LOG" >&2 || true
    if [ -n "${QX_SIM_LOG:-}" ] && [ -f "$QX_SIM_LOG" ]; then
        echo "--- qxsim (last lines)" >&2
        tail -20 "$QX_SIM_LOG" >&2 || true
    fi
    exit 1
}
qx_shot() { import -window root "${QX_OUT}/$1.png"; echo "screenshot ${QX_OUT}/$1.png"; }
# How many lines of the program's log match $1.
qx_log_has() { grep -c -- "$1" "$QX_APP_LOG" 2>/dev/null || true; }
# Waits up to $2 seconds until the program's log holds more than $3 (default 0) lines matching $1.
qx_wait_log() {
    local pattern="$1" seconds="$2" above="${3:-0}"
    for _ in $(seq $((seconds * 10))); do
        [ "$(qx_log_has "$pattern")" -gt "$above" ] && return 0
        sleep 0.1
    done
    return 1
}

qx_stop_all() {
    local i
    for ((i = ${#QX_PIDS[@]} - 1; i >= 0; i--)); do
        kill "${QX_PIDS[$i]}" 2>/dev/null || true
    done
    for pid in "${QX_PIDS[@]}"; do wait "$pid" 2>/dev/null || true; done
    QX_PIDS=()
    if [ -n "${QX_RUNTIME_DIR:-}" ]; then rm -rf "$QX_RUNTIME_DIR"; fi
}
