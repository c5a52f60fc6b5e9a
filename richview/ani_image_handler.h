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

#include <optional>

class QIODevice;

// The text header of an ANI file.
struct AniHeader {
    int count = 0;
    int delayMode = 0;
    QByteArray pictureName;
    QList<int> delays;

    // Frame i's delay as the header gives it (0 for a mode without delays).
    int delay(int frame) const;
};

// Reads the header from the device's current position, which is left at the PNG strip; nothing
// when the header is cut short. The strip is not read.
std::optional<AniHeader> ReadAniHeader(QIODevice* device);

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
    AniHeader m_header;
    int m_index = 0;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    QImage m_strip;
};
