#pragma once
// The animation sources of one view, by picture name. Every copy of a picture in the view uses the
// same entry, so all copies advance together and are decoded once. GUI thread only.

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <map>
#include <memory>

class QCachedMovie;

class QGifPool : public QObject {
    Q_OBJECT

public:
    using TickSource = quint32 (*)();

    explicit QGifPool(QObject* parent = nullptr);
    ~QGifPool() override;

    // Adds an entry for name over the file unless one exists; an invalid source adds nothing.
    void addFile(const QString& name, const QString& fileName);
    // The current frame; for an unknown name the placeholder picture, which is empty.
    QImage frameImage(const QString& name);
    // The size of name's frames (empty for an unknown name), without decoding them again.
    QSize frameSize(const QString& name) const;
    // The current frame, without moving the animation on; null for an unknown name.
    QPixmap currentPixmap(const QString& name) const;
    // Moves the animation on when its frame delay has passed since the last advance.
    QPixmap framePixmap(const QString& name, bool* advanced);
    // Drops every entry not named in counts; the others take their count as reference count.
    void retainOnly(const QHash<QString, int>& counts);
    void clear();

    bool contains(const QString& name) const;
    int count() const { return int(m_entries.size()); }
    int refCount(const QString& name) const;
    QCachedMovie* movie(const QString& name) const;

    // True when more than delay milliseconds lie between last and now. Compared as signed 32-bit
    // so that the counter's wrap-around does no harm.
    static bool delayElapsed(int delay, quint32 now, quint32 last);
    // Replaces the millisecond counter (tests); null restores the system's.
    static void setTickSource(TickSource source);

private:
    struct Entry {
        QString name;
        std::unique_ptr<QCachedMovie> movie;
        quint32 lastAdvance = 0;
        int refCount = 1;
    };

    std::map<QString, std::unique_ptr<Entry>> m_entries;
};
