/*
 * Turns a kept room record into a line of the browser-source page. ComposePageLine picks the
 * overlay's composer for the record's alternative (chat, gift, entry or note), always with the
 * filters stored in the record. ToPageLine then maps each composed piece in order: text runs keep
 * their text and get a colour class, and pictures get the page's URL, a class and an alt text.
 * PictureAltText names a picture by the first known path fragment it contains. PageLineShown
 * answers the filter question without composing.
 */
#include "forms/page_line_builder.h"

#include "core/text_utils.h"
#include "pagefeed/page_pictures.h"

#include <QRegularExpression>

namespace {

// Body and any value the switch does not list fall through to qx-body.
QString ColourClass(LinePiece::Colour colour) {
    switch (colour) {
        case LinePiece::Name:
            return QStringLiteral("qx-name");
        case LinePiece::Accent:
            return QStringLiteral("qx-accent");
        case LinePiece::Muted:
            return QStringLiteral("qx-muted");
        case LinePiece::Body:
            break;
    }
    return QStringLiteral("qx-body");
}

// The number in a picture's file name ("wealth/12@2x.png" -> "12").
QString NumberIn(const QString& path) {
    static const QRegularExpression number(QStringLiteral("(\\d+)[^/]*$"));
    const auto m = number.match(path);
    // No digits in the last segment give an empty number, and the alt text is then the bare label.
    return m.hasMatch() ? m.captured(1) : QString();
}

}  // namespace

// The table is scanned in order and the first fragment found wins. Fragments written with slashes
// match only a directory of that name, while the file-name fragments match anywhere. A path that
// matches nothing gets the generic label.
QString PictureAltText(const QString& path) {
    struct Known {
        const char* part;
        const char* alt;
        bool numbered;
    } const known[] = {
        {"/wealth/", "财富等级", true}, {"/noble/", "贵族", true},   {"/guard/", "守护", true},
        {"/horse/", "坐骑", false},     {"/badge/", "粉丝团", true}, {"android.png", "安卓", false},
        {"ios.png", "iOS", false},      {"web.png", "网页", false},  {"/emotions/", "表情", false},
    };
    for (const Known& k : known)
        if (path.contains(QLatin1String(k.part)))
            return QString::fromUtf8(k.alt) + (k.numbered ? NumberIn(path) : QString());
    return QStringLiteral("图标");
}

PageLine ToPageLine(const ComposedLine& line, const QString& kind, const QString& nick,
                    const QString& giftName) {
    PageLine out;
    out.kind = kind;
    out.nick = nick;
    for (const LinePiece& p : line.pieces) {
        PagePiece piece;
        // Text pieces are never dropped, even when empty.
        if (p.kind == LinePiece::Text) {
            piece.text = p.text;
            piece.cls = ColourClass(p.colour);
            out.pieces.append(piece);
            continue;
        }
        piece.kind = PagePiece::Image;
        piece.src = PictureUrl(p.path);
        // The page line can therefore have fewer pieces than the composed line.
        if (piece.src.isEmpty()) continue;  // a picture the page cannot have is left out
        piece.cls = QStringLiteral("qx-icon");
        // This is the default alt text from the path, which the cases below may replace.
        piece.text = PictureAltText(p.path);
        switch (p.kind) {
            case LinePiece::IconWithTip:
                // The tip replaces the path's alt text even when the tip is empty.
                piece.text = p.text;
                break;
            case LinePiece::Badge:
                piece.cls = QStringLiteral("qx-badge");
                piece.text = p.text.isEmpty() ? piece.text : p.text;
                piece.level = p.level;
                break;
            case LinePiece::Emotion:
                piece.cls = QStringLiteral("qx-emo");
                // Without strip information the emotion stays a single still picture with no frame
                // fields.
                if (const auto strip = AniStripInfo(p.path)) {
                    piece.frames = strip->frames;
                    piece.frameWidth = strip->frameWidth;
                    piece.frameHeight = strip->frameHeight;
                    piece.frameMs = strip->frameMs;
                }
                break;
            // Any other picture kind on a gift line is taken as the gift's own picture, with the
            // gift name as alt text. On other line kinds it keeps qx-icon and the path's alt text.
            default:
                if (kind == QLatin1String("gift")) {
                    piece.cls = QStringLiteral("qx-gift");
                    piece.text = giftName.isEmpty() ? QStringLiteral("礼物") : giftName;
                }
        }
        out.pieces.append(piece);
    }
    return out;
}

// Gifts and notes answer true, matching ComposePageLine, whose gift and note branches never return
// nothing.
bool PageLineShown(const PageLineRecord& record) {
    if (const auto* chat = std::get_if<ChatLine>(&record.what))
        return ChatLineShown(chat->message, record.filters);
    if (const auto* entry = std::get_if<RoomEntry>(&record.what))
        return EntryLineShown(*entry, record.filters);
    return true;
}

std::optional<PageLine> ComposePageLine(const PageLineRecord& record) {
    // The record's own filters are used rather than the live settings, so a line composed later
    // matches one composed when it came.
    const DisplayFilters& f = record.filters;
    if (const auto* chat = std::get_if<ChatLine>(&record.what)) {
        const auto line = ComposeChatLine(chat->message, chat->vipLabel, f);
        if (!line) return std::nullopt;
        return ToPageLine(*line, QStringLiteral("chat"), Utf8ToWide(chat->message.nickname));
    }
    if (const auto* gift = std::get_if<GiftLineData>(&record.what))
        return ToPageLine(ComposeGiftLine(*gift), QStringLiteral("gift"),
                          Utf8ToWide(gift->fromNick), Utf8ToWide(gift->giftName));
    if (const auto* entry = std::get_if<RoomEntry>(&record.what)) {
        const auto line = ComposeEntryLine(*entry, f);
        if (!line) return std::nullopt;
        return ToPageLine(*line, QStringLiteral("entry"), Utf8ToWide(entry->name));
    }
    // Only PageNote is left at this point, so std::get cannot throw here. A note becomes a "gap"
    // line with no nick.
    const auto& note = std::get<PageNote>(record.what);
    return ToPageLine(ComposeNoticeLine(note.text, note.at), QStringLiteral("gap"), QString());
}
