#!/usr/bin/env bash
# Builds the .deb from the plain build in build/, installs it with apt-get, starts the installed
# program under Xvfb as an ordinary user, waits for its login window and checks that its file
# log appeared in that user's state folder, then removes the package again.
#   scripts/package-check.sh [BUILD_DIR]      default build (configured and built by test.sh)
# Needs root (apt-get install). Fails when the package does not install or the window never shows.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
source tests/e2e/x_session.sh

work=$(mktemp -d -t qx-package.XXXXXX)
installed=0
cleanup() {
    qx_stop_all
    [ "$installed" -eq 1 ] && apt-get remove -y qxassistant >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

cmake --build "$build" --target package >/dev/null
deb=$(ls -t "$build"/qxassistant_*.deb | head -1)
echo "== installing ${deb}"
DEBIAN_FRONTEND=noninteractive apt-get install -y "./${deb#./}" >"${work}/apt.log" 2>&1 ||
    { tail -20 "${work}/apt.log"; exit 1; }
installed=1
for path in /usr/bin/qxassistant /usr/lib/qxassistant/libBeacon.so /usr/bin/qxroom \
    /usr/share/applications/qxassistant.desktop \
    /usr/share/icons/hicolor/64x64/apps/qxassistant.png; do
    [ -e "$path" ] || { echo "FAIL: the package has no ${path}" >&2; exit 1; }
done

qx_start_x
# An ordinary user, as after a real install: the program folder belongs to root, so the file log
# must land in the user's state folder.
home="${work}/home"
mkdir -p "${home}/appdata"
chmod 755 "$work"
chown -R nobody:nogroup "$home"
setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env -u XDG_STATE_HOME HOME="$home" APPDATA="${home}/appdata" \
    /usr/bin/qxassistant >"${work}/run.log" 2>&1 &
QX_PIDS+=($!)
if ! qx_wait_window "QX弹幕助手－登录" 30 >/dev/null; then
    echo "FAIL: the installed program showed no login window" >&2
    tail -20 "${work}/run.log" >&2
    exit 1
fi
log="${home}/.local/state/qxassistant/logs/qxassistant.log"
if [ ! -f "$log" ]; then
    echo "FAIL: the installed program wrote no file log (looked for ${log})" >&2
    exit 1
fi
if [ -e /usr/lib/qxassistant/logs ]; then
    echo "FAIL: a logs folder appeared in the program folder" >&2
    exit 1
fi
echo "PASS: ${deb} installs, starts, shows the login window and writes its file log"
