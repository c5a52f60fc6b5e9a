#pragma once
// Decoded animations shared by every view: one process-wide LRU cache from source key (file name)
// to frame set, bounded by the bytes of the decoded frames (2 MiB). Only the animations on screen
// are touched while they play, so the ones that scrolled away or were cleared go first; 2 MiB holds
// about eighty of the largest emoticons, several times what a view shows at once.
//
// Emoticons are small pictures of few colours, and a chat view soon holds most of them: their
// frames are kept as 8-bit indexed images over one colour table shared by the whole animation
// whenever that loses nothing (at most 256 distinct colours over all frames), a quarter of the
// 32-bit size. Only the frame on screen is expanded into a pixmap, by the movie that shows it.
//
// What a view needs to lay a picture out (that it can be read, and its size) is kept apart for
// every source decoded once, so a line is laid out without decoding its pictures again after
// their frames left the cache; they are decoded again only when drawn.

#include <QCache>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

struct FrameSet {
    QList<int> delays;     // milliseconds, one per frame
    QList<QImage> frames;  // indexed over one shared colour table, or 32-bit premultiplied
    bool valid = false;
};

constexpr qint64 kFrameCacheCost = 2097152;

using FrameCache = QCache<QString, FrameSet>;

// What is known of a source that decoded well, without its frames.
struct FrameFacts {
    QSize size;             // of the first frame
    bool streamed = false;  // too large to keep decoded: read frame by frame each time
};

// At most this many sources are remembered; when full the table starts again.
constexpr int kFrameFactsCapacity = 4096;

// The facts of a source decoded before, or null. GUI thread only.
const FrameFacts* FindFrameFacts(const QString& fileName);
void RememberFrameFacts(const QString& fileName, const FrameFacts& facts);

// Created on first use and destroyed when the application object goes. GUI thread only.
FrameCache& GlobalFrameCache();

// Decodes a whole animation file (GIF, ANI, or anything QImageReader reads) into frames.
FrameSet DecodeFrameSet(const QString& fileName);

// Stores `frames` as compactly as they allow without changing a pixel: 8-bit indexed over one
// shared colour table when all of them together use at most 256 colours and none is
// premultiplied, else each in the format a pixmap would draw (32-bit premultiplied).
QList<QImage> CompactFrames(const QList<QImage>& frames);

// The bytes a frame set's pictures take.
qint64 FrameBytes(const FrameSet& set);
