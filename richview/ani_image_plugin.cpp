#include "richview/ani_image_plugin.h"

#include "richview/ani_image_handler.h"

#include <QtPlugin>

QImageIOPlugin::Capabilities AniImagePlugin::capabilities(QIODevice* device,
                                                          const QByteArray& format) const {
    if (format == "ani") return CanRead;
    if (!format.isEmpty()) return {};
    if (device && device->isOpen() && AniImageHandler::canRead(device)) return CanRead;
    return {};
}

QImageIOHandler* AniImagePlugin::create(QIODevice* device, const QByteArray& format) const {
    auto* handler = new AniImageHandler(device);
    handler->setFormat(format.isEmpty() ? QByteArrayLiteral("ani") : format);
    return handler;
}

Q_IMPORT_PLUGIN(AniImagePlugin)

void RegisterAniImageFormat() {
    // The static registration above runs when this object file is linked in; referring to this
    // function is what links it.
}
