// Draws the three emoticon sets into a resource folder:
//   sys/1.gif ... sys/98.gif      system set (GIF, 28 px)
//   vip/1.gif ... vip/48.gif      member set (GIF, 32 px, gold)
//   fable/000.ani ... 211.ani     animal set (ANI, 26-30 px: every decoded frame of a set that
//                                 is in use stays in memory, so the pictures stay small)
// Usage: qx_emoticons <output folder> [--sheet preview.png]
// The output is deterministic: running it again rewrites the same files.

#include "tools/emoticons/ani_writer.h"
#include "tools/emoticons/face_painter.h"
#include "tools/emoticons/gif_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QTextStream>

#include <cstdio>
#include <functional>

namespace {

// One mood of a face, without head or colour. blink and talk are the fifth and sixth initialisers,
// so an entry ending in Motion::Nod, true sets only blink.
struct Preset {
    Eyes eyes;
    Mouth mouth;
    Extra extra;
    Motion motion;
    bool blink = false;
    bool talk = false;
};

// Forty-two moods. MoodSkin, the repeat list in SystemSet and FableSet's two halves of 21 all pick
// entries by position, so inserting or reordering entries changes those pictures.
const Preset kPresets[] = {
    {Eyes::Dot, Mouth::Smile, Extra::None, Motion::Bounce, true},
    {Eyes::Dot, Mouth::Grin, Extra::None, Motion::Bounce, true},
    {Eyes::Happy, Mouth::Laugh, Extra::None, Motion::Shake},
    {Eyes::Happy, Mouth::Laugh, Extra::Tears, Motion::Shake},
    {Eyes::Wink, Mouth::Tongue, Extra::None, Motion::Tilt},
    {Eyes::Hearts, Mouth::Smile, Extra::Hearts, Motion::Pulse},
    {Eyes::Stars, Mouth::Grin, Extra::Sparkle, Motion::Pulse},
    {Eyes::Shades, Mouth::Smile, Extra::None, Motion::Nod},
    {Eyes::Wide, Mouth::Oh, Extra::Exclaim, Motion::Pulse, true},
    {Eyes::Side, Mouth::Wavy, Extra::Question, Motion::Tilt},
    {Eyes::Sad, Mouth::Frown, Extra::None, Motion::Nod, true},
    {Eyes::Teary, Mouth::Frown, Extra::Tears, Motion::Still},
    {Eyes::Angry, Mouth::Teeth, Extra::Anger, Motion::Shake},
    {Eyes::Angry, Mouth::Frown, Extra::Fire, Motion::Shake},
    {Eyes::Closed, Mouth::Oh, Extra::Sleep, Motion::Nod},
    {Eyes::Closed, Mouth::Flat, Extra::Bubble, Motion::Nod},
    {Eyes::Spiral, Mouth::Wavy, Extra::None, Motion::Tilt},
    {Eyes::Cross, Mouth::Oh, Extra::None, Motion::Tilt},
    {Eyes::Happy, Mouth::Smile, Extra::Sweat, Motion::Still},
    {Eyes::Wide, Mouth::Teeth, Extra::Sweat, Motion::Shake},
    {Eyes::Happy, Mouth::Cat, Extra::Blush, Motion::Pulse},
    {Eyes::Wink, Mouth::Kiss, Extra::Hearts, Motion::Tilt},
    {Eyes::Closed, Mouth::Smile, Extra::Blush, Motion::Tilt},
    {Eyes::Happy, Mouth::Oh, Extra::Notes, Motion::Tilt, false, true},
    {Eyes::Dot, Mouth::Grin, Extra::None, Motion::Nod, true, true},
    {Eyes::Dot, Mouth::Drool, Extra::None, Motion::Nod, true},
    {Eyes::Happy, Mouth::Tongue, Extra::None, Motion::Bounce},
    {Eyes::Happy, Mouth::Smile, Extra::Halo, Motion::Bounce},
    {Eyes::Angry, Mouth::Grin, Extra::Horns, Motion::Nod},
    {Eyes::Wide, Mouth::Teeth, Extra::Exclaim, Motion::Shake},
    {Eyes::Side, Mouth::Flat, Extra::Question, Motion::Still},
    {Eyes::Dot, Mouth::Flat, Extra::None, Motion::Nod, true},
    {Eyes::Happy, Mouth::Grin, Extra::Sparkle, Motion::Bounce},
    {Eyes::Teary, Mouth::Wavy, Extra::None, Motion::Pulse},
    {Eyes::Wink, Mouth::Cat, Extra::Sparkle, Motion::Nod},
    {Eyes::Wide, Mouth::Oh, Extra::Sweat, Motion::Shake, false, true},
    {Eyes::Side, Mouth::Frown, Extra::None, Motion::Tilt},
    {Eyes::Stars, Mouth::Laugh, Extra::Sparkle, Motion::Bounce},
    {Eyes::Hearts, Mouth::Wavy, Extra::Hearts, Motion::Tilt},
    {Eyes::Angry, Mouth::Flat, Extra::None, Motion::Nod, true},
    {Eyes::Closed, Mouth::Wavy, Extra::Sweat, Motion::Still},
    {Eyes::Sad, Mouth::Teeth, Extra::None, Motion::Shake},
};
constexpr int kPresetCount = int(sizeof kPresets / sizeof kPresets[0]);

const QColor kYellow(0xFFCC33);

// Copies the preset's six fields onto a FaceLook with the given head and skin.
FaceLook Face(const Preset& preset, Head head, const QColor& skin) {
    FaceLook f;
    f.head = head;
    f.skin = skin;
    f.eyes = preset.eyes;
    f.mouth = preset.mouth;
    f.extra = preset.extra;
    f.motion = preset.motion;
    f.blink = preset.blink;
    f.talk = preset.talk;
    return f;
}

// A skin that suits the mood, for the system set's second round of faces.
QColor MoodSkin(int preset) {
    // The cases are kPresets positions: 12 and 13 are the two angry faces, 28 the horned one, 5
    // and 21 the heart faces, 40 and 41 the last two entries. Every other index returns yellow,
    // and SystemSet compares against that to find faces that keep the standard skin.
    switch (preset) {
        case 12:
        case 13:
            return QColor(0xFF6B4A);  // red with anger
        case 40:
            return QColor(0x9CD67A);  // sick green
        case 41:
            return QColor(0x8FC9FF);  // cold blue
        case 28:
            return QColor(0xB46BE8);  // devil purple
        case 5:
        case 21:
            return QColor(0xFF9EC0);  // in love
        default:
            return kYellow;
    }
}

int FramesFor(Motion motion, bool talk) {
    // A talking face always takes 8 frames, whatever its motion. Preset 35 shakes but talks, so it
    // gets 8 frames, not 6.
    if (talk) return 8;
    switch (motion) {
        case Motion::Shake:
            return 6;
        case Motion::Spin:
            return 12;
        case Motion::Pulse:
            return 6;
        default:
            return 8;
    }
}

// A picture's pixel size and frame count, plus a drawer that is called once per frame with the
// frame index and the count.
struct Picture {
    int size = 28;
    int frames = 8;
    std::function<QImage(int frame, int frames)> draw;
};

Picture FacePicture(int size, const FaceLook& look) {
    Picture p;
    p.size = size;
    p.frames = FramesFor(look.motion, look.talk);
    // The lambda captures size and the look by value, so the Picture does not depend on the
    // caller's look once built.
    p.draw = [size, look](int frame, int frames) { return DrawFace(size, look, frame, frames); };
    return p;
}

// Symbols take their frame count from the caller, 8 by default; faces derive theirs from motion.
Picture SymbolPicture(int size, const SymbolLook& look, int frames = 8) {
    Picture p;
    p.size = size;
    p.frames = frames;
    p.draw = [size, look](int frame, int n) { return DrawSymbol(size, look, frame, n); };
    return p;
}

SymbolLook Sym(Symbol symbol, QColor colour, Motion motion, const QString& text = {}) {
    SymbolLook s;
    s.symbol = symbol;
    s.colour = colour;
    s.motion = motion;
    s.text = text;
    return s;
}

// Builds the 98 system pictures in file order: the 42 presets on yellow, 14 repeats, 25 symbols
// and 17 text badges. sys/N.gif is the entry at index N-1.
QList<Picture> SystemSet() {
    QList<Picture> set;
    for (int i = 0; i < kPresetCount; ++i)
        set.append(FacePicture(28, Face(kPresets[i], Head::Plain, kYellow)));
    // The moods again, in their own colours or with a different motion.
    const int again[] = {12, 13, 40, 41, 28, 5, 21, 0, 2, 6, 7, 10, 14, 23};
    // A repeat whose mood has its own skin keeps its motion. A repeat still on yellow changes
    // motion instead: Bounce becomes Pulse and any other motion becomes Bounce. So preset 0 goes
    // from Bounce to Pulse and preset 2 from Shake to Bounce.
    for (int i : again) {
        Preset preset = kPresets[i];
        if (MoodSkin(i) == kYellow)
            preset.motion = preset.motion == Motion::Bounce ? Motion::Pulse : Motion::Bounce;
        set.append(FacePicture(28, Face(preset, Head::Plain, MoodSkin(i))));
    }
    const QColor red(0xE8384F), gold(0xFFC21A), blue(0x3BA7FF), green(0x43C463), pink(0xFF7FB0),
        purple(0xA05CFF), orange(0xFF8A1F);
    const SymbolLook symbols[] = {
        Sym(Symbol::Heart, red, Motion::Pulse),
        Sym(Symbol::Heart, pink, Motion::Bounce),
        Sym(Symbol::BrokenHeart, red, Motion::Still),
        Sym(Symbol::Star, gold, Motion::Pulse),
        Sym(Symbol::Rose, red, Motion::Tilt),
        Sym(Symbol::Flame, orange, Motion::Still),
        Sym(Symbol::Bolt, gold, Motion::Shake),
        Sym(Symbol::Gift, red, Motion::Still),
        Sym(Symbol::Gift, blue, Motion::Still),
        Sym(Symbol::Cake, pink, Motion::Still),
        Sym(Symbol::Sun, gold, Motion::Still),
        Sym(Symbol::Moon, gold, Motion::Tilt),
        Sym(Symbol::Note, purple, Motion::Tilt),
        Sym(Symbol::Trophy, gold, Motion::Still),
        Sym(Symbol::Crown, gold, Motion::Pulse),
        Sym(Symbol::Diamond, blue, Motion::Pulse),
        Sym(Symbol::Diamond, pink, Motion::Tilt),
        Sym(Symbol::Rocket, red, Motion::Still),
        Sym(Symbol::Clap, QColor(0xFFCC80), Motion::Still),
        Sym(Symbol::Bomb, red, Motion::Shake),
        Sym(Symbol::Coffee, QColor(0xF2F2F2), Motion::Still),
        Sym(Symbol::Beer, gold, Motion::Tilt),
        Sym(Symbol::Balloon, red, Motion::Still),
        Sym(Symbol::Balloon, blue, Motion::Still),
        Sym(Symbol::Balloon, green, Motion::Still),
    };
    for (const SymbolLook& s : symbols) set.append(SymbolPicture(28, s));
    // The texts are UTF-8 literals, turned into QString with fromUtf8 below.
    const char* texts[] = {"赞",   "666",  "OK",   "加油", "哈哈", "牛", "棒", "好", "爱你",
                           "谢谢", "晚安", "早安", "再见", "Hi",   "GG", "+1", "强"};
    const QColor badge[] = {red, orange, green, blue, purple, pink};
    // k cycles through the six badge colours and alternates the motion. The first text is red and
    // tilts, the second orange and pulses, and the seventh is red again.
    int k = 0;
    for (const char* text : texts) {
        set.append(
            SymbolPicture(28, Sym(Symbol::Text, badge[k % 6], k % 2 ? Motion::Pulse : Motion::Tilt,
                                  QString::fromUtf8(text))));
        ++k;
    }
    return set;
}

// The 48 member pictures: the presets on a Gold head at 32 px, then six symbols. The spinning star
// gets 12 frames.
QList<Picture> MemberSet() {
    QList<Picture> set;
    for (int i = 0; i < kPresetCount; ++i)
        set.append(FacePicture(32, Face(kPresets[i], Head::Gold, kYellow)));
    const QColor gold(0xFFC21A);
    const SymbolLook symbols[] = {
        Sym(Symbol::Crown, gold, Motion::Pulse),
        Sym(Symbol::Diamond, QColor(0x7FE3FF), Motion::Pulse),
        Sym(Symbol::Trophy, gold, Motion::Still),
        Sym(Symbol::Rocket, gold, Motion::Still),
        Sym(Symbol::Star, gold, Motion::Spin),
        Sym(Symbol::Heart, gold, Motion::Pulse),
    };
    for (const SymbolLook& s : symbols)
        set.append(SymbolPicture(32, s, s.motion == Motion::Spin ? 12 : 8));
    return set;
}

struct Animal {
    Head head;
    QColor skin;
    int size;
};

// Builds 212 animal pictures and appends exactly one delay per picture to delays, in the same
// order, so main can look up a delay by picture index.
QList<Picture> FableSet(QList<int>* delays) {
    const Animal animals[] = {
        {Head::Cat, QColor(0xF5A25D), 28},   {Head::Dog, QColor(0xE8C08A), 28},
        {Head::Bear, QColor(0xB07A4A), 28},  {Head::Rabbit, QColor(0xF6F2EE), 30},
        {Head::Panda, QColor(0xF7F7F7), 30}, {Head::Pig, QColor(0xFFB8C6), 28},
        {Head::Fox, QColor(0xFF8A3D), 28},   {Head::Frog, QColor(0x86D95A), 28},
        {Head::Chick, QColor(0xFFE04A), 26}, {Head::Mouse, QColor(0xC3C8D0), 26},
    };
    QList<Picture> set;
    int a = 0;
    for (const Animal& animal : animals) {
        for (int k = 0; k < 21; ++k) {
            // Index (a * 21 + k) % 42 gives even-numbered animals presets 0 to 20 and odd ones
            // presets 21 to 41. For example, animal 3 starts at 63 % 42 = 21.
            set.append(FacePicture(animal.size, Face(kPresets[(a * 21 + k) % kPresetCount],
                                                     animal.head, animal.skin)));
            // Odd animals, which hold the second half of the presets, play at 150 ms a frame; even
            // animals play at 100 ms.
            delays->append(a % 2 ? 150 : 100);
        }
        ++a;
    }
    // The paw and the bone close the set as pictures 210 and 211, with delays 100 and 150.
    set.append(SymbolPicture(28, Sym(Symbol::Paw, QColor(0xF08BA8), Motion::Pulse), 6));
    set.append(SymbolPicture(28, Sym(Symbol::Bone, QColor(0xF3EBDD), Motion::Still), 8));
    delays->append(100);
    delays->append(150);
    return set;
}

// Renders frames 0 to picture.frames - 1 and stops before the count, so a looping motion does not
// repeat its first frame at the end.
QList<QImage> Frames(const Picture& picture) {
    QList<QImage> frames;
    for (int i = 0; i < picture.frames; ++i) frames.append(picture.draw(i, picture.frames));
    return frames;
}

}  // namespace

int main(int argc, char** argv) {
    // A GUI application object rather than a core one, which Qt needs before fonts can be used to
    // paint text into images.
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Exit code 2 means no output folder was given, 1 means some file failed, and 0 means success.
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: qx_emoticons <output folder> [--sheet preview.png]\n");
        return 2;
    }
    const QDir out(args.at(1));
    // mkpath creates each set folder inside the output folder, together with any missing parents.
    for (const char* sub : {"sys", "vip", "fable"}) out.mkpath(QString::fromLatin1(sub));

    bool ok = true;
    QList<QImage> sheet;
    const QList<Picture> sys = SystemSet();
    for (int i = 0; i < sys.size(); ++i) {
        const QList<QImage> frames = Frames(sys.at(i));
        // ok &= keeps writing after a failure and only remembers it for the exit code. Files are
        // numbered from 1, and every frame shows for 100 ms.
        ok &= WriteAnimatedGif(out.filePath(QStringLiteral("sys/%1.gif").arg(i + 1)), frames, 100);
        // The first frame of each picture is kept for the optional contact sheet.
        sheet.append(frames.first());
    }
    const QList<Picture> vip = MemberSet();
    for (int i = 0; i < vip.size(); ++i) {
        const QList<QImage> frames = Frames(vip.at(i));
        ok &= WriteAnimatedGif(out.filePath(QStringLiteral("vip/%1.gif").arg(i + 1)), frames, 100);
        sheet.append(frames.first());
    }
    QList<int> delays;
    const QList<Picture> fable = FableSet(&delays);
    for (int i = 0; i < fable.size(); ++i) {
        // The name is zero-padded to three digits: index 7 gives 007, written as fable/007.ani,
        // with 007.png passed as the inner name.
        const QString name = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
        const QList<QImage> frames = Frames(fable.at(i));
        ok &= WriteAni(out.filePath(QStringLiteral("fable/%1.ani").arg(name)),
                       name + QStringLiteral(".png"), frames, delays.at(i));
        sheet.append(frames.first());
    }
    std::printf("sys %d, vip %d, fable %d pictures written to %s\n", int(sys.size()),
                int(vip.size()), int(fable.size()), qPrintable(out.absolutePath()));

    // indexOf returns -1 when the flag is absent, and index 0 is the program itself. So the sheet
    // is drawn only for a flag after the program name that is followed by a file name.
    const int sheetAt = int(args.indexOf(QStringLiteral("--sheet")));
    if (sheetAt > 0 && sheetAt + 1 < args.size()) {
        // A contact sheet of every first frame on the overlay's dark background, for a quick look.
        const int cell = 44, columns = 20;
        // Rows are rounded up: 358 pictures over 20 columns need 18 rows, so the sheet is 880 by
        // 792 pixels.
        QImage image(columns * cell, int((sheet.size() + columns - 1) / columns) * cell,
                     QImage::Format_ARGB32);
        image.fill(QColor(0x2A2D34));
        QPainter painter(&image);
        for (int i = 0; i < sheet.size(); ++i) {
            const QImage& pic = sheet.at(i);
            // Each picture is centred in its 44 px cell, so a 28 px picture sits 8 px in from the
            // cell's corner.
            painter.drawImage((i % columns) * cell + (cell - pic.width()) / 2,
                              (i / columns) * cell + (cell - pic.height()) / 2, pic);
        }
        // Painting is ended before the image is saved.
        painter.end();
        ok &= image.save(args.at(sheetAt + 1));
    }
    return ok ? 0 : 1;
}
