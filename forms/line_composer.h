#pragma once
// Turns one chat message, viewer entry or gift into the pieces of its overlay line (pictures,
// coloured runs, emoticons), after the display filters. Plain data in and out: the renderer only
// inserts the pieces, so what a line shows is decided and tested here.

#include "feed/room_events.h"
#include "forms/display_filters.h"
#include "forms/viewer_marks.h"

#include <QString>
#include <QTime>
#include <QVector>

#include <optional>
#include <string>

struct LinePiece {
    enum Kind { Text, Image, IconWithTip, Badge, Emotion, Mark };
    // #539dd2, the skin's text colour, #ff8c00, grey #9a9a9a (notes about the link)
    enum Colour { Name, Body, Accent, Muted };

    Kind kind = Text;
    // Text: the run; IconWithTip: the tip's source; Badge: the badge name; Mark: "新" or "首次"
    QString text;
    QString path;  // Image, IconWithTip, Emotion: the picture's resource
    Colour colour = Body;
    int level = 0;  // Badge

    bool operator==(const LinePiece& o) const {
        return kind == o.kind && text == o.text && path == o.path && colour == o.colour &&
               level == o.level;
    }
};

struct ComposedLine {
    QVector<LinePiece> pieces;
    QString plainText;    // chat: the message's text runs in full, for the interaction counter
    QString cleanedText;  // chat: the message without picture references, emoticons kept
};

struct GiftLineData {
    std::string fromNick;
    std::string giftName;  // the catalogue's name, empty for an unknown sale id
    long long saleId = 0;  // the catalogue record's sale id, for the cached icon
    int num = 0;
};

inline constexpr int kNameChars = 7;
inline constexpr int kTextRunChars = 30;

// Whether Compose*Line makes a line of it: cheap, for counting the lines a queue will bring.
bool ChatLineShown(const ChatMessage& m, const DisplayFilters& f);
bool EntryLineShown(const RoomEntry& e, const DisplayFilters& f);

// Nothing when the message is empty once its picture references are gone, or filtered out.
// A chat message is one of a ChatEvent's; vipLabel is the event's. A viewer mark goes just before
// the name.
std::optional<ComposedLine> ComposeChatLine(const ChatMessage& m, const std::string& vipLabel,
                                            const DisplayFilters& f,
                                            ViewerMark mark = ViewerMark::None);
std::optional<ComposedLine> ComposeEntryLine(const RoomEntry& e, const DisplayFilters& f);
// The gift filters are DecideGift's; this only lays out a gift that is shown.
ComposedLine ComposeGiftLine(const GiftLineData& g);
// A grey note from the program itself ("连接中断 12 秒"), led by the time it was written.
ComposedLine ComposeNoticeLine(const QString& text, const QTime& at);
