#pragma once
// Draws one frame of an emoticon. Every picture shares one style: a round, outlined, softly shaded
// head with simple dark features, and symbols drawn with the same outline and shading.

#include <QColor>
#include <QImage>

enum class Eyes {
    Dot,
    Happy,
    Closed,
    Wide,
    Hearts,
    Stars,
    Cross,
    Wink,
    Spiral,
    Shades,
    Angry,
    Sad,
    Teary,
    Side
};
enum class Mouth { Smile, Grin, Oh, Frown, Flat, Tongue, Teeth, Wavy, Kiss, Laugh, Cat, Drool };
enum class Extra {
    None,
    Blush,
    Sweat,
    Tears,
    Anger,
    Sleep,
    Hearts,
    Sparkle,
    Question,
    Exclaim,
    Notes,
    Halo,
    Horns,
    Fire,
    Bubble
};
enum class Motion { Still, Bounce, Shake, Pulse, Tilt, Nod, Spin };
enum class Head { Plain, Cat, Dog, Bear, Rabbit, Panda, Pig, Fox, Frog, Chick, Mouse, Gold };
enum class Symbol {
    Heart,
    BrokenHeart,
    Star,
    Rose,
    Flame,
    Bolt,
    Gift,
    Cake,
    Sun,
    Moon,
    Note,
    Trophy,
    Crown,
    Diamond,
    Rocket,
    Clap,
    Bomb,
    Coffee,
    Beer,
    Balloon,
    Paw,
    Bone,
    Text
};

struct FaceLook {
    Head head = Head::Plain;
    QColor skin = QColor(0xFFCC33);
    Eyes eyes = Eyes::Dot;
    Mouth mouth = Mouth::Smile;
    Extra extra = Extra::None;
    Motion motion = Motion::Still;
    bool blink = false;  // dot eyes close on one frame
    bool talk = false;   // the mouth opens and closes
};

struct SymbolLook {
    Symbol symbol = Symbol::Heart;
    QColor colour = QColor(0xE8384F);
    Motion motion = Motion::Pulse;
    QString text;  // Symbol::Text
};

// Frame `frame` of `frames`; the animation loops, so frame `frames` would equal frame 0.
QImage DrawFace(int size, const FaceLook& look, int frame, int frames);
QImage DrawSymbol(int size, const SymbolLook& look, int frame, int frames);
