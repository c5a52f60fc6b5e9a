#pragma once
// QUI::QMovieLabel: a label that shows a still picture and, over it, a looping animation once the
// animation file is valid (the login window's busy indicator).

#include <QLabel>
#include <QPixmap>

class QMovie;

namespace QUI {

class QMovieLabel : public QLabel {
    Q_OBJECT

public:
    explicit QMovieLabel(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void setPixmapAndMovie(const QString& stillPath, const QString& moviePath);
    // Turning auto-play on starts a valid animation; turning it off leaves a running one alone.
    void setAutoPlay(bool on);
    bool autoPlay() const { return m_autoPlay; }
    QMovie* movie() const { return m_movie; }

public slots:
    // Restarts a valid animation when it ends, so it loops indefinitely.
    void on_finished();

private:
    void startMovie();

    QPixmap m_still;
    QMovie* m_movie;
    bool m_autoPlay = true;
};

}  // namespace QUI
