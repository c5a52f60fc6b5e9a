#!/usr/bin/env bash
# Renders a preview of every window's layout into docs/previews/.
#   tools/xmlui-preview/make-previews.sh [BUILD_DIR]   (default: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bin="${1:-$root/build}/bin/xmlui-preview"
out="$root/docs/previews"
mkdir -p "$out"
L=:/qform/layout
S=:/qform/stylesheet
frame=(--frame "QX直播弹幕助手")
dark=(--css "QLayoutWidget#clientWidget { background-color: rgba(0,0,0,200);}")

for page in 0 1 2 3; do
    "$bin" "${frame[@]}" --page loginStacedWidget=$page $L/qloginform.xml $S/qloginform.qss "$out/qloginform_page$page.png"
done
"$bin" --background "#3a4a5a" "${dark[@]}" $L/qmainform.xml $S/qmainform.qss "$out/qmainform.png"
"$bin" --background "#3a4a5a" "${dark[@]}" $L/qinterationform.xml $S/qinterationform.qss "$out/qinterationform.png"
"$bin" --background "#3a4a5a" "${dark[@]}" --page statisticsStacedWidget=1 $L/qinterationform.xml $S/qinterationform.qss "$out/qinterationform_detail.png"
"$bin" --background "#333333" --css "QWidget{color:#d8d8d8}" $L/qinterationlistitem.xml $S/qinterationlistitem.qss "$out/qinterationlistitem.png"
for page in 0 1 2 3; do
    "$bin" "${frame[@]}" --page settingStackedWidget=$page $L/qsettingform.xml $S/qsettingform.qss "$out/qsettingform_page$page.png"
done
for page in 0 1 2; do
    "$bin" --frame "QX直播弹幕助手-软件更新" --page messageStacedWidget=$page $L/qmessageform.xml $S/qmessageform.qss "$out/qmessageform_page$page.png"
done
for page in 0 1; do
    "$bin" --background "#3a4a5a" --css "QLayoutWidget#clientWidget { background-color: rgba(0,0,0,120);}" --page tipsStacedWidget=$page $L/qnewusertipform.xml $S/qnewusertipform.qss "$out/qnewusertipform_page$page.png"
done
"$bin" --background "#ffffff" $L/qtipform.xml $S/qtipform.qss "$out/qtipform.png"
