/*
 * Turns a list of frames into an endlessly looping animated GIF. writeAnimatedGif first paints
 * every frame onto an opaque RGB32 image filled with the background colour. buildPalette then
 * picks one shared 256-entry palette from the colour counts of all the flattened frames. The file
 * is written through giflib in this order: the screen descriptor with the palette, a looping
 * application extension, then for each frame a graphics control extension, an image descriptor and
 * its rows of palette indices. Colours that are not in the palette map to their closest entry
 * through nearest, cached in one hash shared by all frames.
 */
#include "tools/pictures/gif_writer.h"

#include <QFile>
#include <QHash>
#include <QPainter>

#include <algorithm>
#include <gif_lib.h>
#include <vector>

namespace pictures {
namespace {

// The most frequent colours become the palette; every other colour maps to its nearest entry.
std::vector<QRgb> buildPalette(const QList<QImage>& frames) {
    // Alpha is forced to 255 when counting, so colours that differ only in alpha share one count.
    QHash<QRgb, int> counts;
    for (const QImage& frame : frames) {
        for (int y = 0; y < frame.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
            for (int x = 0; x < frame.width(); ++x) ++counts[line[x] | 0xff000000u];
        }
    }
    std::vector<std::pair<int, QRgb>> byCount;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        byCount.emplace_back(it.value(), it.key());
    // Higher counts come first, and ties are broken by the colour value, so the palette comes out
    // the same on every run.
    std::sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    std::vector<QRgb> palette;
    for (const auto& entry : byCount) {
        if (palette.size() == 256) break;
        palette.push_back(entry.second);
    }
    while (palette.size() < 256) palette.push_back(0xff000000u);
    return palette;
}

int nearest(const std::vector<QRgb>& palette, QRgb color) {
    int best = 0;
    int bestDistance = 1 << 30;
    for (int i = 0; i < static_cast<int>(palette.size()); ++i) {
        const int dr = qRed(palette[i]) - qRed(color);
        const int dg = qGreen(palette[i]) - qGreen(color);
        const int db = qBlue(palette[i]) - qBlue(color);
        // Squared RGB distance. Only a strictly smaller distance replaces best, so on a tie the
        // earlier and more frequent entry wins; (10,10,10) scores 300 against black.
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

}  // namespace

bool writeAnimatedGif(const QString& path, const QList<QImage>& frames, int delayMs,
                      const QColor& background) {
    // An empty list writes no file and returns false.
    if (frames.isEmpty()) return false;
    QList<QImage> flat;
    for (const QImage& frame : frames) {
        // Drawing each frame over a filled opaque image removes its transparency, since the GIF is
        // written with no transparent colour.
        QImage opaque(frame.size(), QImage::Format_RGB32);
        opaque.fill(background);
        QPainter painter(&opaque);
        painter.drawImage(0, 0, frame);
        painter.end();
        flat.append(opaque);
    }
    const std::vector<QRgb> palette = buildPalette(flat);
    const int width = flat.first().width();
    const int height = flat.first().height();

    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.toLocal8Bit().constData(), false, &error);
    if (!gif) return false;
    GifColorType colors[256];
    for (int i = 0; i < 256; ++i) {
        colors[i].Red = static_cast<GifByteType>(qRed(palette[i]));
        colors[i].Green = static_cast<GifByteType>(qGreen(palette[i]));
        colors[i].Blue = static_cast<GifByteType>(qBlue(palette[i]));
    }
    ColorMapObject* map = GifMakeMapObject(256, colors);
    // The 8 is the colour resolution in bits. From here on ok stays false if the map could not be
    // made or any write failed, and each later write is skipped.
    bool ok = map && EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;

    // Loop forever: the NETSCAPE2.0 application block with a repeat count of 0.
    static const GifByteType kNetscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    static const GifByteType kLoop[] = {1, 0, 0};
    ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, sizeof(kNetscape), kNetscape) == GIF_OK &&
         EGifPutExtensionBlock(gif, sizeof(kLoop), kLoop) == GIF_OK &&
         EGifPutExtensionTrailer(gif) == GIF_OK;

    std::vector<GifPixelType> line(static_cast<size_t>(width));
    QHash<QRgb, int> lookup;
    for (const QImage& frame : flat) {
        if (!ok) break;
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSE_DO_NOT;
        // GIF delays are counted in hundredths of a second, so 100 ms becomes 10; integer division
        // drops any remainder below 10 ms.
        control.DelayTime = delayMs / 10;
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        const size_t length = EGifGCBToExtension(&control, extension);
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) ==
                 GIF_OK &&
             EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
        for (int y = 0; ok && y < height; ++y) {
            const QRgb* pixels = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
            for (int x = 0; x < width; ++x) {
                const QRgb color = pixels[x] | 0xff000000u;
                auto it = lookup.constFind(color);
                // Each distinct colour searches the palette once; later pixels of that colour, in
                // any frame, reuse the cached index.
                if (it == lookup.constEnd()) it = lookup.insert(color, nearest(palette, color));
                line[static_cast<size_t>(x)] = static_cast<GifPixelType>(it.value());
            }
            ok = EGifPutLine(gif, line.data(), width) == GIF_OK;
        }
    }
    // The map is freed and the file closed even after a failed step; a failed close also makes the
    // result false.
    GifFreeMapObject(map);
    if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
    // giflib creates the file readable by its owner only
    QFile::setPermissions(
        path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return ok;
}

}  // namespace pictures
