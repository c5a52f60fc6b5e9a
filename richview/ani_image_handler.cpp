/*
 * Reads ANI animations for Qt's image reader. ReadAniHeader consumes the CR LF text header and
 * leaves the device at the PNG strip. The handler parses lazily on first need, through
 * ensureParsed. It decodes the whole strip once and cuts frame i as a column band of width strip
 * width / count, and read hands out frames in order, wrapping to the first after the last.
 */
#include "richview/ani_image_handler.h"

#include <QIODevice>
#include <QVariant>

namespace {

// canRead compares the first three bytes with this through peek, which leaves them unread.
const QByteArray kMagic = QByteArrayLiteral("ANI");

// Every header line ends with CR LF; the reader always drops the last two bytes, so a line that
// ends with a bare LF loses its last character. Returns false at the end of the device.
bool readHeaderLine(QIODevice* device, QByteArray* line) {
    QByteArray raw = device->readLine();
    if (raw.isEmpty()) return false;
    raw.chop(2);
    *line = raw;
    return true;
}

int toNumber(const QByteArray& text) {
    bool ok = false;
    // Text that is not a whole number counts as 0, so " 12 " gives 12 while "x" or an empty line
    // gives 0.
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

}  // namespace

int AniHeader::delay(int frame) const {
    // Mode 0 uses its one delay for every frame. value() gives 0 for a missing index, so frame 5
    // of a header with three delays gets 0.
    if (delayMode == 0) return delays.value(0);
    if (delayMode == 1) return delays.value(frame);
    return 0;
}

std::optional<AniHeader> ReadAniHeader(QIODevice* device) {
    if (!device || !device->isReadable()) return std::nullopt;
    AniHeader header;
    QByteArray magic, countLine, modeLine;
    // The magic line is read to get past it but is not compared here.
    if (!readHeaderLine(device, &magic) || !readHeaderLine(device, &countLine) ||
        !readHeaderLine(device, &header.pictureName) || !readHeaderLine(device, &modeLine))
        return std::nullopt;
    header.count = toNumber(countLine);
    header.delayMode = toNumber(modeLine);

    // A header that runs out before its delay lines end is broken; reading on would only spin
    // through a count taken from the file.
    const int delayLines = header.delayMode == 1 ? qMax(header.count, 0) : 1;
    for (int i = 0; i < delayLines; ++i) {
        QByteArray line;
        if (!readHeaderLine(device, &line)) return std::nullopt;
        header.delays.append(toNumber(line));
    }
    return header;
}

AniImageHandler::AniImageHandler(QIODevice* device) { setDevice(device); }

bool AniImageHandler::canRead(QIODevice* device) { return device && device->peek(3) == kMagic; }

QByteArray AniImageHandler::name() const { return QByteArrayLiteral("ani"); }

bool AniImageHandler::canRead() const {
    if (m_parsed || canRead(device())) {
        // setFormat is not const, hence the cast. Once parsed, the device has moved past the
        // magic, so peeking could no longer find it.
        const_cast<AniImageHandler*>(this)->setFormat(QByteArrayLiteral("ani"));
        return true;
    }
    return false;
}

bool AniImageHandler::read(QImage* image) {
    if (!ensureParsed()) return false;
    // Frame i starts at x = i * m_frameWidth; m_index stays in 0..count-1 after a parse, so the
    // band lies inside the strip.
    const QImage frame = m_strip.copy(m_index * m_frameWidth, 0, m_frameWidth, m_frameHeight);
    if (!frame.isNull() && image) *image = frame;
    // Advancing here makes successive reads walk the frames, wrapping from the last back to 0.
    jumpToNextImage();
    return !frame.isNull();
}

bool AniImageHandler::write(const QImage&) { return false; }

bool AniImageHandler::supportsOption(ImageOption option) const {
    if (option == Animation) return true;
    if (option == Size) return device() && !device()->isSequential();
    return false;
}

QVariant AniImageHandler::option(ImageOption option) const {
    if (option == Size && ensureParsed()) return frameSize();
    return {};
}

bool AniImageHandler::jumpToNextImage() {
    if (!ensureParsed()) return false;
    // With count 4, index 3 wraps to 0 and any lower index steps by one.
    m_index = m_index + 1 < m_header.count ? m_index + 1 : 0;
    return true;
}

bool AniImageHandler::jumpToImage(int imageNumber) {
    if (!ensureParsed()) return false;
    if (imageNumber < 0 || imageNumber >= m_header.count) return false;
    m_index = imageNumber;
    return true;
}

// -1 means the animation loops forever.
int AniImageHandler::loopCount() const { return -1; }

int AniImageHandler::imageCount() const { return ensureParsed() ? m_header.count : 0; }

int AniImageHandler::nextImageDelay() const { return ensureParsed() ? m_header.delay(m_index) : 0; }

int AniImageHandler::currentImageNumber() const { return m_index; }

QString AniImageHandler::pictureName() const {
    // If parsing fails, the default header gives an empty name.
    ensureParsed();
    return QString::fromUtf8(m_header.pictureName);
}

int AniImageHandler::delayMode() const {
    ensureParsed();
    return m_header.delayMode;
}

QSize AniImageHandler::frameSize() const {
    ensureParsed();
    return QSize(m_frameWidth, m_frameHeight);
}

bool AniImageHandler::ensureParsed() const {
    // A failed parse is not remembered, so a later call reads again from wherever the device now
    // stands.
    return m_parsed || const_cast<AniImageHandler*>(this)->parse();
}

bool AniImageHandler::parse() {
    QIODevice* dev = device();
    std::optional<AniHeader> header = ReadAniHeader(dev);
    if (!header) return false;
    m_header = std::move(*header);

    // Everything after the header is taken as one PNG image.
    m_strip = QImage::fromData(dev->readAll(), "PNG");
    const int count = m_header.count;
    if (m_strip.isNull() || count < 1) return false;
    // More frames than strip pixels would give empty frames only.
    if (m_strip.width() / count < 1) return false;

    // Integer division drops the remainder: a 100-pixel strip of 3 frames gives 33-pixel frames,
    // and the last column is never shown.
    m_frameWidth = m_strip.width() / count;
    m_frameHeight = m_strip.height();
    // Start at frame 0 whenever a parse succeeds.
    m_index = 0;
    m_parsed = true;
    return true;
}
