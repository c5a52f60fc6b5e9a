#include "richview/cached_movie.h"

#include "richview/frame_cache.h"

#include <QFileInfo>
#include <QMovie>

QCachedMovie::QCachedMovie(const QString& fileName) : m_key(fileName) {}

QCachedMovie::~QCachedMovie() = default;

FrameSet* QCachedMovie::cachedFrames() const { return GlobalFrameCache().object(m_key); }

bool QCachedMovie::load() {
    if (m_failed) return false;
    if (m_stream || GlobalFrameCache().contains(m_key)) return true;

    const FrameFacts* facts = FindFrameFacts(m_key);
    if ((facts && facts->streamed) || QFileInfo(m_key).size() > kStreamingThreshold)
        return openStream();

    auto set = std::make_unique<FrameSet>(DecodeFrameSet(m_key));
    if (!set->valid || set->frames.isEmpty()) {
        m_failed = true;
        return false;
    }
    // The cache's bound is counted in decoded bytes: one set never crowds out all the others.
    const qint64 bytes = FrameBytes(*set);
    FrameFacts learnt;
    learnt.size = set->frames.first().size();
    learnt.streamed = bytes > kFrameCacheCost / 4;
    RememberFrameFacts(m_key, learnt);
    if (learnt.streamed) return openStream();
    return GlobalFrameCache().insert(m_key, set.release(), qMax<qint64>(bytes, 1));
}

bool QCachedMovie::openStream() {
    auto stream = std::make_unique<QMovie>(m_key);
    stream->setCacheMode(QMovie::CacheNone);
    // A stream that cannot be opened now is tried again at the next call.
    if (!stream->isValid()) return false;
    m_stream = std::move(stream);
    return true;
}

bool QCachedMovie::isValid() {
    // A source that decoded well once is taken at its word; its frames are read when drawn.
    if (!m_failed && !m_stream && FindFrameFacts(m_key)) return true;
    if (!load()) return false;
    if (m_stream) return m_stream->isValid();
    const FrameSet* set = cachedFrames();
    return set && set->valid;
}

QSize QCachedMovie::frameSize() {
    if (const FrameFacts* facts = FindFrameFacts(m_key)) return facts->size;
    return currentPixmap().size();
}

bool QCachedMovie::jumpToNextFrame() {
    if (!load()) return false;
    if (m_stream) {
        m_stream->jumpToNextFrame();
        const int count = m_stream->frameCount();
        // A stream that cannot tell its frame count just keeps counting.
        m_index = count > 0 ? (m_index + 1) % count : m_index + 1;
        return true;
    }
    const FrameSet* set = cachedFrames();
    if (!set || set->frames.isEmpty()) return false;
    m_index = (m_index + 1) % set->frames.size();
    return true;
}

int QCachedMovie::nextFrameDelay() {
    if (!load()) return 0;
    if (m_stream) {
        if (m_index == -1) {
            m_index = 0;
            m_stream->jumpToNextFrame();
        }
        return m_stream->nextFrameDelay();
    }
    const FrameSet* set = cachedFrames();
    if (!set || set->delays.isEmpty()) return 0;
    return m_index == -1 ? set->delays.first() : set->delays.at(m_index % set->delays.size());
}

QPixmap QCachedMovie::currentPixmap() {
    if (!load()) return {};
    if (m_stream) {
        if (m_index == -1) {
            m_index = 0;
            m_stream->jumpToNextFrame();
        }
        return m_stream->currentPixmap();
    }
    const FrameSet* set = cachedFrames();
    if (!set || set->frames.isEmpty()) return {};
    // Only the frame on screen is expanded; it is kept until the animation moves on.
    const int index = m_index == -1 ? 0 : m_index % int(set->frames.size());
    if (index != m_shownIndex || m_shown.isNull()) {
        m_shown = QPixmap::fromImage(set->frames.at(index));
        m_shownIndex = index;
    }
    return m_shown;
}
