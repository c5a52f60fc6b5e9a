#pragma once
// The activity meter's tooltip: a small drawn sparkline of the last 10 minutes, embedded in the
// tooltip text as a data URL, with the session's peak. Built only when the tooltip is asked for.

#include <QColor>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

// An area line of `points` scaled to the highest one (a flat base line when all are 0).
QImage DrawSparkline(const QList<int>& points, QSize size, QColor colour);

// "最近10分钟" above the picture, then "本场峰值：N条/分".
QString ActivityTooltipHtml(const QList<int>& points, int peak);

// "132条/分".
QString ActivityText(int perMinute);
