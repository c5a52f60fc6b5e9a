#include "richview/frame_cache.h"

#include "richview/ani_image_handler.h"
#include "richview/ani_image_plugin.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QImageReader>

#include <atomic>

namespace {

std::atomic<FrameCache*> g_frameCache{nullptr};

void DestroyFrameCache() {
    // Pixmaps must go while the application object still exists.
    delete g_frameCache.exchange(nullptr);
}

bool ReadAniFrames(QFile* file, QList<QImage>* frames, QList<int>* delays) {
    AniImageHandler reader(file);
    const int count = reader.imageCount();
    for (int i = 0; i < count; ++i) {
        reader.jumpToImage(i);
        const int delay = reader.nextImageDelay();
        QImage frame;
        reader.read(&frame);
        frames->append(frame);
        delays->append(delay);
    }
    return true;
}

// Formats whose pixels convert to straight (not premultiplied) ARGB without loss.
bool ExactInArgb(QImage::Format format) {
    switch (format) {
        case QImage::Format_Mono:
        case QImage::Format_MonoLSB:
        case QImage::Format_Indexed8:
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
        case QImage::Format_RGB888:
        case QImage::Format_RGBA8888:
        case QImage::Format_RGBX8888:
        case QImage::Format_Grayscale8:
        case QImage::Format_Alpha8:
            return true;
        default:
            return false;
    }
}

}  // namespace

FrameCache& GlobalFrameCache() {
    FrameCache* cache = g_frameCache.load(std::memory_order_acquire);
    if (cache) return *cache;
    RegisterAniImageFormat();
    auto* fresh = new FrameCache(kFrameCacheCost);
    FrameCache* expected = nullptr;
    if (g_frameCache.compare_exchange_strong(expected, fresh, std::memory_order_acq_rel)) {
        qAddPostRoutine(DestroyFrameCache);
        return *fresh;
    }
    // Someone else made it first.
    delete fresh;
    return *expected;
}

namespace {

QHash<QString, FrameFacts>& Facts() {
    static QHash<QString, FrameFacts> facts;
    return facts;
}

}  // namespace

const FrameFacts* FindFrameFacts(const QString& fileName) {
    const auto it = Facts().constFind(fileName);
    return it == Facts().cend() ? nullptr : &it.value();
}

void RememberFrameFacts(const QString& fileName, const FrameFacts& facts) {
    QHash<QString, FrameFacts>& all = Facts();
    if (all.size() >= kFrameFactsCapacity && !all.contains(fileName)) all.clear();
    all.insert(fileName, facts);
}

FrameSet DecodeFrameSet(const QString& fileName) {
    RegisterAniImageFormat();
    FrameSet set;

    // ANI files are read frame by frame straight from their header, so each frame keeps its own
    // delay (a movie asks the reader for the delay only after it has moved on to the next frame).
    QList<QImage> frames;
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly) && AniImageHandler::canRead(&file)) {
        set.valid = ReadAniFrames(&file, &frames, &set.delays);
        set.frames = CompactFrames(frames);
        return set;
    }
    file.close();

    // Read through an image reader rather than a movie: a movie shortens each frame's delay by
    // the time it took to decode the frame, and the cached delays would then jitter.
    QImageReader reader(fileName);
    if (!reader.canRead()) return set;
    set.valid = true;
    // Formats that cannot count their frames still hold one.
    const int count = qMax(reader.imageCount(), 1);
    for (int i = 0; i < count; ++i) {
        const QImage frame = reader.read();
        if (frame.isNull()) break;
        frames.append(frame);
        set.delays.append(reader.nextImageDelay());
    }
    set.frames = CompactFrames(frames);
    return set;
}

QList<QImage> CompactFrames(const QList<QImage>& frames) {
    QList<QImage> out;
    out.reserve(frames.size());
    // Every distinct straight-ARGB colour of every frame, with its index, while there are at most
    // 256 of them.
    QHash<QRgb, int> index;
    QList<QImage> straight;
    bool indexable = true;
    for (const QImage& frame : frames) {
        if (!ExactInArgb(frame.format())) {
            indexable = false;
            break;
        }
        QImage argb = frame.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < argb.height() && indexable; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
            for (int x = 0; x < argb.width(); ++x) {
                if (index.contains(line[x])) continue;
                if (index.size() == 256) {
                    indexable = false;
                    break;
                }
                index.insert(line[x], int(index.size()));
            }
        }
        if (!indexable) break;
        straight.append(argb);
    }
    if (!indexable) {
        for (const QImage& frame : frames)
            out.append(frame.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        return out;
    }
    QList<QRgb> table(index.size());
    for (auto it = index.cbegin(); it != index.cend(); ++it) table[it.value()] = it.key();
    for (const QImage& argb : straight) {
        QImage indexed(argb.size(), QImage::Format_Indexed8);
        indexed.setColorTable(table);  // shared by every frame, not copied
        for (int y = 0; y < argb.height(); ++y) {
            const auto* from = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
            uchar* to = indexed.scanLine(y);
            for (int x = 0; x < argb.width(); ++x) to[x] = uchar(index.value(from[x]));
        }
        out.append(indexed);
    }
    return out;
}

qint64 FrameBytes(const FrameSet& set) {
    qint64 bytes = 0;
    for (const QImage& frame : set.frames) bytes += frame.sizeInBytes();
    return bytes;
}
