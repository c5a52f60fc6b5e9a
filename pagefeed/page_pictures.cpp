#include "pagefeed/page_pictures.h"

#include "core/paths.h"
#include "richview/ani_image_handler.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <climits>

namespace {

const QString kFablePrefix = QStringLiteral(":/emotions/fable/");
const QString kAniSuffix = QStringLiteral(".ani");

bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '@';
}

// Folders of plain names joined by "/", ending in a known picture suffix; no "." or ".." parts.
bool IsSafeResourcePath(const QByteArray& path) {
    if (!(path.startsWith("assistant/") || path.startsWith("emotions/"))) return false;
    if (!(path.endsWith(".png") || path.endsWith(".gif") || path.endsWith(".webp"))) return false;
    const int dot = path.lastIndexOf('.');
    for (const QByteArray& part : path.left(dot).split('/')) {
        if (part.isEmpty()) return false;
        for (char c : part)
            if (!IsNameChar(c)) return false;
    }
    return true;
}

bool IsDigits(const QByteArray& s) {
    if (s.isEmpty() || s.size() > 18) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

QByteArray TypeOf(const QByteArray& name) {
    if (name.endsWith(".gif")) return "image/gif";
    if (name.endsWith(".webp")) return "image/webp";
    return "image/png";
}

std::optional<QByteArray> ReadWhole(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    // Pictures are small; a huge file in the data folder is not one of ours.
    if (f.size() > 4 * 1024 * 1024) return std::nullopt;
    return f.readAll();
}

int g_stripsMade = 0;

// Converted strips by ANI name; the emoticon sets are fixed and small, so the cache is bounded by
// what the program ships (and failures are remembered as empty strips).
QHash<QString, QByteArray>& StripCache() {
    static QHash<QString, QByteArray> cache;
    return cache;
}

// Strips wider than this, or with more frames, are not made.
constexpr int kMaxStripFrames = 512;
constexpr int kMaxStripWidth = 32768;

bool StripFits(int count, const QSize& size) {
    return count > 0 && count <= kMaxStripFrames && !size.isEmpty() &&
           size.width() * count <= kMaxStripWidth;
}

// The PNG strip of a shipped ANI picture: made on the first request, then served from the cache.
QByteArray StripFor(const QString& name) {
    QHash<QString, QByteArray>& cache = StripCache();
    auto it = cache.find(name);
    if (it != cache.end()) return *it;
    QByteArray png;
    QFile file(kFablePrefix + name + kAniSuffix);
    // Only pictures the program ships are cached: a viewer's made-up name is never remembered.
    if (!file.open(QIODevice::ReadOnly)) return png;
    ++g_stripsMade;
    {
        AniImageHandler reader(&file);
        const int count = reader.imageCount();
        const QSize size = reader.frameSize();
        if (StripFits(count, size)) {
            QImage sheet(size.width() * count, size.height(), QImage::Format_ARGB32);
            sheet.fill(Qt::transparent);
            QPainter painter(&sheet);
            int drawn = 0;
            for (int i = 0; i < count; ++i) {
                QImage frame;
                if (!reader.jumpToImage(i) || !reader.read(&frame)) break;
                painter.drawImage(i * size.width(), 0, frame);
                ++drawn;
            }
            painter.end();
            if (drawn == count) {
                QBuffer out(&png);
                out.open(QIODevice::WriteOnly);
                if (!sheet.save(&out, "PNG")) png.clear();
            }
        }
    }
    return *cache.insert(name, png);
}

quint32 BigEndian32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | quint32(u[3]);
}

// What a page needs to step through a strip, from the ANI header and the strip's PNG header
// (its IHDR chunk) alone: the frames are never decoded here. The figures are those the strip
// is made with: frames side by side, each delay at least 10 ms, their mean per frame.
std::optional<StripInfo> ReadStripFacts(QIODevice& device) {
    const std::optional<AniHeader> header = ReadAniHeader(&device);
    if (!header) return std::nullopt;
    const int count = header->count;
    if (count < 1 || count > kMaxStripFrames) return std::nullopt;
    const QByteArray head = device.read(24);
    static const QByteArray kPngSignature("\x89PNG\r\n\x1a\n", 8);
    if (head.size() < 24 || !head.startsWith(kPngSignature) || head.mid(12, 4) != "IHDR")
        return std::nullopt;
    const quint32 width = BigEndian32(head.constData() + 16);
    const quint32 height = BigEndian32(head.constData() + 20);
    if (width > quint32(INT_MAX) || height > quint32(INT_MAX)) return std::nullopt;
    const QSize frame(static_cast<int>(width) / count, static_cast<int>(height));
    if (!StripFits(count, frame)) return std::nullopt;
    int totalMs = 0;
    for (int i = 0; i < count; ++i) totalMs += std::max(10, header->delay(i));
    return StripInfo{count, frame.width(), frame.height(), totalMs / count};
}

// Strip facts by ANI name, for pictures the program ships only (a failure is remembered too).
QHash<QString, std::optional<StripInfo>>& FactsCache() {
    static QHash<QString, std::optional<StripInfo>> cache;
    return cache;
}

QString FableName(const QString& path) {
    if (!path.startsWith(kFablePrefix) || !path.endsWith(kAniSuffix)) return {};
    const QString name = path.mid(kFablePrefix.size(), path.size() - kFablePrefix.size() - 4);
    const QByteArray latin = name.toLatin1();
    if (latin.isEmpty() || QString::fromLatin1(latin) != name) return {};
    for (char c : latin)
        if (!IsNameChar(c)) return {};
    return name;
}

}  // namespace

QString PictureUrl(const QString& path) {
    const QString fable = FableName(path);
    if (!fable.isEmpty()) return QStringLiteral("pic/a/") + fable + QStringLiteral(".png");
    if (path.startsWith(QStringLiteral(":/"))) {
        const QByteArray rel = path.mid(2).toLatin1();
        if (IsSafeResourcePath(rel) && QString::fromLatin1(rel) == path.mid(2))
            return QStringLiteral("pic/r/") + QString::fromLatin1(rel);
        return {};
    }
    const QString folder = DataFolder();
    if (path.startsWith(folder) && path.endsWith(QStringLiteral(".png"))) {
        const QByteArray number =
            path.mid(folder.size(), path.size() - folder.size() - 4).toLatin1();
        if (IsDigits(number))
            return QStringLiteral("pic/c/") + QString::fromLatin1(number) + QStringLiteral(".png");
    }
    return {};
}

std::optional<StripInfo> AniStripInfo(const QString& path) {
    const QString name = FableName(path);
    if (name.isEmpty()) return std::nullopt;
    auto& cache = FactsCache();
    const auto it = cache.constFind(name);
    if (it != cache.constEnd()) return *it;
    QFile file(kFablePrefix + name + kAniSuffix);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return *cache.insert(name, ReadStripFacts(file));
}

int StripsMade() { return g_stripsMade; }

std::optional<PagePicture> LoadPagePicture(const QByteArray& relative) {
    if (relative.startsWith("r/")) {
        const QByteArray rel = relative.mid(2);
        if (!IsSafeResourcePath(rel)) return std::nullopt;
        const auto bytes = ReadWhole(QStringLiteral(":/") + QString::fromLatin1(rel));
        if (!bytes) return std::nullopt;
        return PagePicture{*bytes, TypeOf(rel)};
    }
    if (relative.startsWith("c/") && relative.endsWith(".png")) {
        const QByteArray number = relative.mid(2, relative.size() - 6);
        if (!IsDigits(number)) return std::nullopt;
        const auto bytes =
            ReadWhole(DataFolder() + QString::fromLatin1(number) + QStringLiteral(".png"));
        if (!bytes) return std::nullopt;
        return PagePicture{*bytes, "image/png"};
    }
    if (relative.startsWith("a/") && relative.endsWith(".png")) {
        const QString name = QString::fromLatin1(relative.mid(2, relative.size() - 6));
        if (FableName(kFablePrefix + name + kAniSuffix).isEmpty()) return std::nullopt;
        const QByteArray png = StripFor(name);
        if (png.isEmpty()) return std::nullopt;
        return PagePicture{png, "image/png"};
    }
    return std::nullopt;
}
