#pragma once
// An animation cursor over one source file. Sources up to 512 KiB are decoded once into the global
// frame cache and shared; larger ones, and those whose frames would take more than a quarter of
// the cache, are streamed frame by frame through a QMovie of their own. GUI thread only.

#include <QPixmap>
#include <QSize>
#include <QString>

#include <memory>

class QMovie;
struct FrameSet;

class QCachedMovie {
public:
    // Sources larger than this are streamed instead of decoded whole.
    static constexpr qint64 kStreamingThreshold = 524288;

    explicit QCachedMovie(const QString& fileName);
    virtual ~QCachedMovie();
    QCachedMovie(const QCachedMovie&) = delete;
    QCachedMovie& operator=(const QCachedMovie&) = delete;

    // Each of these first loads the source; when that fails they give false, 0 or a null picture.
    // isValid and frameSize answer without loading from what is remembered of a source that
    // decoded well before.
    bool isValid();
    QSize frameSize();
    bool jumpToNextFrame();
    int nextFrameDelay();
    QPixmap currentPixmap();

    QString key() const { return m_key; }
    int currentFrameNumber() const { return m_index; }
    bool isStreaming() const { return m_stream != nullptr; }
    // Decoding gave no usable frames; final.
    bool isFailed() const { return m_failed; }

private:
    bool load();
    bool openStream();
    FrameSet* cachedFrames() const;

    QString m_key;
    int m_index = -1;
    QPixmap m_shown;  // the frame at m_shownIndex, expanded
    int m_shownIndex = -1;
    std::unique_ptr<QMovie> m_stream;
    bool m_failed = false;
};
