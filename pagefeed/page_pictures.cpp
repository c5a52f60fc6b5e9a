#include "pagefeed/page_pictures.h"

#include "core/paths.h"
#include "richview/ani_image_handler.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>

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

struct Strip {
    StripInfo info;
    QByteArray png;
};

// Converted strips by ANI name; the emoticon sets are fixed and small, so the cache is bounded by
// what the program ships (and failures are remembered as empty strips).
QHash<QString, Strip>& StripCache() {
    static QHash<QString, Strip> cache;
    return cache;
}

Strip StripFor(const QString& name) {
    QHash<QString, Strip>& cache = StripCache();
    auto it = cache.find(name);
    if (it != cache.end()) return *it;
    Strip strip;
    QFile file(kFablePrefix + name + kAniSuffix);
    // Only pictures the program ships are cached: a viewer's made-up name is never remembered.
    if (!file.open(QIODevice::ReadOnly)) return strip;
    {
        AniImageHandler reader(&file);
        const int count = reader.imageCount();
        const QSize size = reader.frameSize();
        if (count > 0 && count <= 512 && !size.isEmpty() && size.width() * count <= 32768) {
            QImage sheet(size.width() * count, size.height(), QImage::Format_ARGB32);
            sheet.fill(Qt::transparent);
            QPainter painter(&sheet);
            int totalMs = 0;
            int drawn = 0;
            for (int i = 0; i < count; ++i) {
                QImage frame;
                if (!reader.jumpToImage(i) || !reader.read(&frame)) break;
                totalMs += std::max(10, reader.nextImageDelay());
                painter.drawImage(i * size.width(), 0, frame);
                ++drawn;
            }
            painter.end();
            if (drawn == count) {
                QBuffer out(&strip.png);
                out.open(QIODevice::WriteOnly);
                if (sheet.save(&out, "PNG"))
                    strip.info = {count, size.width(), size.height(), totalMs / count};
                else
                    strip.png.clear();
            }
        }
    }
    return *cache.insert(name, strip);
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
    const Strip strip = StripFor(name);
    if (strip.png.isEmpty()) return std::nullopt;
    return strip.info;
}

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
        const Strip strip = StripFor(name);
        if (strip.png.isEmpty()) return std::nullopt;
        return PagePicture{strip.png, "image/png"};
    }
    return std::nullopt;
}
