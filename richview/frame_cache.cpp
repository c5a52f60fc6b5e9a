#include "richview/frame_cache.h"

#include "richview/ani_image_handler.h"
#include "richview/ani_image_plugin.h"

#include <QCoreApplication>
#include <QFile>
#include <QMovie>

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

    QMovie movie(fileName);
    movie.setCacheMode(QMovie::CacheNone);
    if (!movie.isValid()) return set;
    set.valid = true;
    const int count = movie.frameCount();
    for (int i = 0; i < count; ++i) {
        if (!movie.jumpToNextFrame()) break;
        set.frames.append(movie.currentPixmap());
        set.delays.append(movie.nextFrameDelay());
    }
    return set;
}
