#pragma once
// Decoded animations shared by every view: one process-wide LRU cache from source key (file name)
// to frame set, bounded by the size of the source files (4 MiB), not of the decoded frames.

#include <QCache>
#include <QList>
#include <QPixmap>
#include <QString>

struct FrameSet {
    QList<int> delays;  // milliseconds, one per frame
    QList<QPixmap> frames;
    bool valid = false;
};

constexpr qint64 kFrameCacheCost = 4194304;

using FrameCache = QCache<QString, FrameSet>;

// Created on first use and destroyed when the application object goes. GUI thread only.
FrameCache& GlobalFrameCache();

// Decodes a whole animation file (GIF, ANI, or anything QImageReader reads) into frames.
FrameSet DecodeFrameSet(const QString& fileName);
