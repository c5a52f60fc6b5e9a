/*
 * Turns a list of frames into one animated GIF through giflib. Each frame is converted to ARGB32,
 * and the colours of the opaque pixels of all frames are pooled. Median cut over that pool gives
 * at most 255 averaged colours, so one palette serves every frame and index 255 stays free for
 * transparency. Each frame is then written whole: a graphics control block carries the delay and
 * the transparent index, and each pixel is mapped to its nearest palette entry.
 */
#include "tools/emoticons/gif_writer.h"

#include <algorithm>
#include <array>
#include <gif_lib.h>
#include <vector>

namespace {

// The index every see-through pixel gets. BuildPalette is asked for at most 255 colours, so
// Nearest never returns it.
constexpr int kTransparent = 255;

struct Box {
    std::vector<QRgb> pixels;
};

// ch 0 is red, 1 is green, and any other value is blue.
int Channel(QRgb c, int ch) { return ch == 0 ? qRed(c) : ch == 1 ? qGreen(c) : qBlue(c); }

// Median cut: split the box with the widest channel range until there are enough boxes.
std::vector<QRgb> BuildPalette(std::vector<QRgb> pixels, int maxColours) {
    std::vector<Box> boxes(1);
    boxes[0].pixels = std::move(pixels);
    // Each pass splits one box in two, so the count grows by one. A box with fewer than two
    // pixels, or a channel range of zero, is never chosen. When no box qualifies the loop stops
    // early and the palette has fewer colours. An empty pixel list stops at once with one empty
    // box.
    while (int(boxes.size()) < maxColours) {
        int best = -1, bestRange = 0, bestChannel = 0;
        for (int b = 0; b < int(boxes.size()); ++b) {
            if (boxes[b].pixels.size() < 2) continue;
            for (int ch = 0; ch < 3; ++ch) {
                int lo = 255, hi = 0;
                for (QRgb c : boxes[b].pixels) {
                    lo = std::min(lo, Channel(c, ch));
                    hi = std::max(hi, Channel(c, ch));
                }
                if (hi - lo > bestRange) {
                    bestRange = hi - lo;
                    best = b;
                    bestChannel = ch;
                }
            }
        }
        if (best < 0) break;
        auto& px = boxes[best].pixels;
        std::sort(px.begin(), px.end(), [bestChannel](QRgb a, QRgb b) {
            return Channel(a, bestChannel) < Channel(b, bestChannel);
        });
        Box upper;
        // After the sort the upper half moves to a new box: with 5 pixels the old box keeps the
        // lowest 2 and the new box takes 3.
        upper.pixels.assign(px.begin() + px.size() / 2, px.end());
        px.resize(px.size() / 2);
        boxes.push_back(std::move(upper));
    }
    std::vector<QRgb> palette;
    for (const Box& box : boxes) {
        // Each non-empty box becomes its mean colour, so an empty input yields an empty palette.
        if (box.pixels.empty()) continue;
        long r = 0, g = 0, b = 0;
        for (QRgb c : box.pixels) {
            r += qRed(c);
            g += qGreen(c);
            b += qBlue(c);
        }
        const long n = long(box.pixels.size());
        palette.push_back(qRgb(int(r / n), int(g / n), int(b / n)));
    }
    return palette;
}

int Nearest(const std::vector<QRgb>& palette, QRgb c) {
    int best = 0, bestDistance = INT_MAX;
    for (int i = 0; i < int(palette.size()); ++i) {
        const int dr = qRed(c) - qRed(palette[i]), dg = qGreen(c) - qGreen(palette[i]),
                  db = qBlue(c) - qBlue(palette[i]);
        // Squared channel differences are weighted 3:4:2, so green counts most. For example, pixel
        // (200,100,50) against entry (190,100,60) scores 3*100 + 0 + 2*100 = 500. On a tie the
        // lower index stays.
        const int d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// GIF transparency is all or nothing: a pixel at least half covered is drawn, its colour
// un-premultiplied.
bool Opaque(QRgb c) { return qAlpha(c) >= 128; }

}  // namespace

// Returns false for an empty frame list, for a file giflib cannot open, or for any failing write.
// Once the file is open it is closed in every case.
bool WriteAnimatedGif(const QString& path, const QList<QImage>& input, int delayMs) {
    if (input.isEmpty()) return false;
    QList<QImage> frames;
    for (const QImage& f : input) frames.append(f.convertToFormat(QImage::Format_ARGB32));
    // Every frame is read over the first frame's width and height.
    const int w = frames.first().width(), h = frames.first().height();

    // Alpha is forced to full, so a half-covered edge pixel that passes Opaque is pooled as a
    // plain colour.
    std::vector<QRgb> opaque;
    for (const QImage& f : frames)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (Opaque(f.pixel(x, y))) opaque.push_back(f.pixel(x, y) | 0xFF000000u);
    std::vector<QRgb> palette = BuildPalette(opaque, 255);
    // Fully transparent frames give an empty palette; one black entry keeps Nearest and the colour
    // map well formed.
    if (palette.empty()) palette.push_back(qRgb(0, 0, 0));

    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.toLocal8Bit().constData(), false, &error);
    if (!gif) return false;
    // Selects GIF89, the version that carries the graphics control and application extensions
    // written below.
    EGifSetGifVersion(gif, true);
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    for (int i = 0; i < 256; ++i) {
        // Entries past the palette are black, and so is the transparent slot 255.
        const QRgb c = i < int(palette.size()) ? palette[i] : qRgb(0, 0, 0);
        map->Colors[i] =
            GifColorType{GifByteType(qRed(c)), GifByteType(qGreen(c)), GifByteType(qBlue(c))};
    }
    bool ok = EGifPutScreenDesc(gif, w, h, 8, kTransparent, map) == GIF_OK;
    GifFreeMapObject(map);

    if (ok && frames.size() > 1) {
        // Loop for ever.
        const GifByteType app[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        // The first byte tags the loop sub-block and the next two give a little-endian repeat
        // count of zero, which players treat as endless. A single frame gets no such block.
        const GifByteType loop[] = {1, 0, 0};
        ok = EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
             EGifPutExtensionBlock(gif, sizeof app, app) == GIF_OK &&
             EGifPutExtensionBlock(gif, sizeof loop, loop) == GIF_OK &&
             EGifPutExtensionTrailer(gif) == GIF_OK;
    }
    std::vector<GifPixelType> row(w);
    for (const QImage& f : frames) {
        if (!ok) break;
        GraphicsControlBlock gcb{};
        // Clearing to the background before the next frame keeps one frame's transparent pixels
        // from showing the frame before it.
        gcb.DisposalMode = DISPOSE_BACKGROUND;
        gcb.UserInputFlag = false;
        // GIF delays count hundredths of a second: 100 ms gives 10, and 155 ms truncates to 15.
        gcb.DelayTime = delayMs / 10;
        gcb.TransparentColor = kTransparent;
        GifByteType ext[4];
        EGifGCBToExtension(&gcb, ext);
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK &&
             EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
        for (int y = 0; ok && y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const QRgb c = f.pixel(x, y);
                // Pixels under half alpha get index 255. All other pixels take their nearest
                // palette index, which is always below 255.
                row[x] = Opaque(c) ? GifPixelType(Nearest(palette, c)) : kTransparent;
            }
            ok = EGifPutLine(gif, row.data(), w) == GIF_OK;
        }
    }
    // The file is closed even after a failure so giflib releases the handle, and a failed close
    // also fails the call.
    if (EGifCloseFile(gif, &error) != GIF_OK) ok = false;
    return ok;
}
