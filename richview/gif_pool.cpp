/*
 * Keeps one decoded animation per picture name, as owned entries in a map, and moves each one on
 * by elapsed milliseconds rather than by timer ticks. addFile creates an entry only for a source
 * that opens as valid. framePixmap advances an entry by at most one frame per call once its
 * current frame's delay has passed, while frameImage, frameSize and currentPixmap only read the
 * current frame. Apart from destruction, entries go away only through retainOnly and clear, so a
 * pointer returned by movie() stays usable until one of them drops that name.
 */
#include "richview/gif_pool.h"

#include "richview/cached_movie.h"
#include "richview/tick_clock.h"

namespace {

// Shared by every pool. While it is null, Now() falls back to TickCount().
QGifPool::TickSource g_tickSource = nullptr;

quint32 Now() { return g_tickSource ? g_tickSource() : TickCount(); }

}  // namespace

QGifPool::QGifPool(QObject* parent) : QObject(parent) {}

QGifPool::~QGifPool() = default;

void QGifPool::addFile(const QString& name, const QString& fileName) {
    // A duplicate name keeps the existing entry and its playback position, even when fileName is
    // different.
    if (m_entries.count(name)) return;
    auto movie = std::make_unique<QCachedMovie>(fileName);
    // An invalid source is discarded here, so contains(name) stays false; insertPicture relies on
    // that to choose its placeholder branch.
    if (!movie->isValid()) return;
    auto entry = std::make_unique<Entry>();
    entry->name = name;
    entry->movie = std::move(movie);
    entry->lastAdvance = Now();
    m_entries.emplace(name, std::move(entry));
}

QImage QGifPool::frameImage(const QString& name) {
    const auto it = m_entries.find(name);
    if (it == m_entries.end()) return QImage(QStringLiteral(":theme/vexui/hint_wrong.png"));
    return it->second->movie->currentPixmap().toImage();
}

QSize QGifPool::frameSize(const QString& name) const {
    const auto it = m_entries.find(name);
    return it == m_entries.end() ? QSize() : it->second->movie->frameSize();
}

QPixmap QGifPool::currentPixmap(const QString& name) const {
    const auto it = m_entries.find(name);
    return it == m_entries.end() ? QPixmap() : it->second->movie->currentPixmap();
}

QPixmap QGifPool::framePixmap(const QString& name, bool* advanced) {
    if (advanced) *advanced = false;
    const auto it = m_entries.find(name);
    if (it == m_entries.end()) return {};
    Entry& entry = *it->second;
    const quint32 now = Now();
    // Only one frame is taken per call. lastAdvance becomes now rather than last plus delay, so
    // after a long gap the animation resumes where it stopped instead of racing through frames to
    // catch up.
    if (delayElapsed(entry.movie->nextFrameDelay(), now, entry.lastAdvance)) {
        if (advanced) *advanced = true;
        entry.lastAdvance = now;
        entry.movie->jumpToNextFrame();
    }
    return entry.movie->currentPixmap();
}

void QGifPool::retainOnly(const QHash<QString, int>& counts) {
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        const auto found = counts.constFind(it->first);
        // Names that occur in counts but have no entry are ignored, because only the pool's own
        // entries are walked.
        if (found == counts.cend()) {
            it = m_entries.erase(it);
        } else {
            it->second->refCount = found.value();
            ++it;
        }
    }
}

void QGifPool::clear() { m_entries.clear(); }

bool QGifPool::contains(const QString& name) const { return m_entries.count(name) != 0; }

int QGifPool::refCount(const QString& name) const {
    const auto it = m_entries.find(name);
    return it == m_entries.end() ? 0 : it->second->refCount;
}

QCachedMovie* QGifPool::movie(const QString& name) const {
    const auto it = m_entries.find(name);
    return it == m_entries.end() ? nullptr : it->second->movie.get();
}

bool QGifPool::delayElapsed(int delay, quint32 now, quint32 last) {
    // The unsigned difference wraps before the signed cast. Example: last = 0xFFFFFFF0 and now = 5
    // give now - last = 21, so a delay of 20 counts as elapsed. A delay of 0 still needs at least
    // 1 ms to pass.
    return delay < qint32(now - last);
}

void QGifPool::setTickSource(TickSource source) { g_tickSource = source; }
