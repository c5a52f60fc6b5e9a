#include "tools/emoticons/ani_writer.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>

bool WriteAni(const QString& path, const QString& pictureName, const QList<QImage>& frames,
              int delayMs) {
    if (frames.isEmpty() || frames.size() > 29) return false;
    const QSize size = frames.first().size();
    QImage strip(size.width() * int(frames.size()), size.height(), QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (int i = 0; i < frames.size(); ++i) painter.drawImage(i * size.width(), 0, frames.at(i));
    painter.end();

    QByteArray out = "ANI\r\n";
    out += QByteArray::number(frames.size()) + "\r\n";
    out += pictureName.toUtf8() + "\r\n";
    out += "1\r\n";
    for (int i = 0; i < frames.size(); ++i) out += QByteArray::number(delayMs) + "\r\n";
    QBuffer buffer(&out);
    buffer.open(QIODevice::Append);
    if (!strip.save(&buffer, "PNG", 0)) return false;
    buffer.close();

    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}
