#pragma once
// Makes QImageReader, and through it QMovie, read ".ani" files. The plug-in is linked statically;
// calling RegisterAniImageFormat() once (the frame cache and the view do) keeps it in the link.

#include <QImageIOPlugin>

class AniImagePlugin : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "ani_image_plugin.json")

public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override;
    QImageIOHandler* create(QIODevice* device,
                            const QByteArray& format = QByteArray()) const override;
};

void RegisterAniImageFormat();
