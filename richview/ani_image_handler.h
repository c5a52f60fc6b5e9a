#pragma once
// Reader of ANI animations: a small text header (CR LF lines) followed by one PNG strip that holds
// every frame side by side.
//
//   ANI\r\n  <frame count>\r\n  <picture name>\r\n  <delay mode>\r\n  <delays...>\r\n  <PNG strip>
//
// Delay mode 1 carries one delay line per frame; any other mode exactly one line.

#include <QImage>
#include <QImageIOHandler>
#include <QList>

class QIODevice;

class AniImageHandler : public QImageIOHandler {
public:
    explicit AniImageHandler(QIODevice* device = nullptr);

    // Looks at the first three bytes without consuming them.
    static bool canRead(QIODevice* device);

    QByteArray name() const;
    bool canRead() const override;
    bool read(QImage* image) override;
    bool write(const QImage& image) override;
    bool supportsOption(ImageOption option) const override;
    QVariant option(ImageOption option) const override;
    bool jumpToNextImage() override;
    bool jumpToImage(int imageNumber) override;
    int loopCount() const override;
    int imageCount() const override;
    int nextImageDelay() const override;
    int currentImageNumber() const override;

    // The header's picture name; kept, never used for reading.
    QString pictureName() const;
    int delayMode() const;
    QSize frameSize() const;

private:
    bool ensureParsed() const;
    bool parse();

    bool m_parsed = false;
    int m_count = 0;
    int m_index = 0;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    int m_delayMode = 0;
    QByteArray m_pictureName;
    QImage m_strip;
    QList<int> m_delays;
};
