// The ANI reader on arbitrary bytes: header, delay lines and PNG strip. Nothing crashes, and every
// frame it hands out has the frame size it reports.

#include "richview/ani_image_handler.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    AniImageHandler handler(&buffer);
    if (!handler.canRead()) return 0;

    const int count = handler.imageCount();
    const QSize frameSize = handler.frameSize();
    // A few rounds past the end check the wrap to the first frame.
    const int reads = count > 0 ? qMin(count, 64) + 2 : 1;
    for (int i = 0; i < reads; ++i) {
        QImage frame;
        if (!handler.read(&frame)) break;
        if (frame.size() != frameSize) std::abort();
        (void)handler.nextImageDelay();
        if (handler.currentImageNumber() < 0 || handler.currentImageNumber() >= count) std::abort();
    }
    (void)handler.jumpToImage(count - 1);
    (void)handler.jumpToImage(count);
    (void)handler.pictureName();
    return 0;
}
