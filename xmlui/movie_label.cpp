/*
 * Registers the label under QMovieLabel. setPixmapAndMovie shows the still picture and points the
 * owned QMovie at the animation file. With auto-play on and a valid file, it switches the label
 * over to the movie, and the movie's finished signal restarts it.
 */
#include "xmlui/movie_label.h"

#include "log/file_log.h"
#include "xmlui/factory_registry.h"

#include <QMovie>

QX_XMLUI_REGISTER_WIDGET(QMovieLabel, QUI::QMovieLabel)

namespace QUI {

QMovieLabel::QMovieLabel(QWidget* parent, Qt::WindowFlags flags)
    : QLabel(parent, flags), m_movie(new QMovie(this)) {
    setFocusPolicy(Qt::StrongFocus);
}

void QMovieLabel::setPixmapAndMovie(const QString& stillPath, const QString& moviePath) {
    m_still.load(stillPath);
    m_movie->setFileName(moviePath);
    LogWrite("m_movie=%d", m_movie->isValid() ? 1 : 0);
    setPixmap(m_still);
    // UniqueConnection stops repeated calls from connecting the restart slot more than once.
    connect(m_movie, &QMovie::finished, this, &QMovieLabel::on_finished, Qt::UniqueConnection);
    if (m_movie->isValid() && m_autoPlay) startMovie();
}

void QMovieLabel::setAutoPlay(bool on) {
    m_autoPlay = on;
    if (on && m_movie->isValid()) startMovie();
}

void QMovieLabel::on_finished() {
    if (m_movie->isValid()) m_movie->start();
}

void QMovieLabel::startMovie() {
    setMovie(m_movie);
    m_movie->start();
}

}  // namespace QUI
