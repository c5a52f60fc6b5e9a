#include "richview/frame_cache.h"

#include "richview/ani_image_handler.h"
#include "richview/ani_image_plugin.h"

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>

#include <atomic>

namespace {

std::atomic<FrameCache*> g_frameCache{nullptr};

void DestroyFrameCache() {
    // Pixmaps must go while the application object still exists.
    delete g_frameCache.exchange(nullptr);
}

bool ReadAniFrames(QFile* file, FrameSet* set) {
    AniImageHandler reader(file);
    const int count = reader.imageCount();
    for (int i = 0; i < count; ++i) {
        reader.jumpToImage(i);
        const int delay = reader.nextImageDelay();
        QImage frame;
        reader.read(&frame);
        set->frames.append(QPixmap::fromImage(frame));
        set->delays.append(delay);
    }
    return true;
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

FrameSet DecodeFrameSet(const QString& fileName) {
    RegisterAniImageFormat();
    FrameSet set;

    // ANI files are read frame by frame straight from their header, so each frame keeps its own
    // delay (a movie asks the reader for the delay only after it has moved on to the next frame).
    QFile file(fileName);
    if (file.open(QIODevice::ReadOnly) && AniImageHandler::canRead(&file)) {
        set.valid = ReadAniFrames(&file, &set);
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
        set.frames.append(QPixmap::fromImage(frame));
        set.delays.append(reader.nextImageDelay());
    }
    return set;
}
