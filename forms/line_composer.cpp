/*
 * Builds the ordered piece list for each kind of overlay line from plain event data, applying the
 * display filters first. Chat and entry lines come back empty when a filter rejects the item,
 * while gift and notice lines are always laid out. Each icon whose path helper returns an empty
 * string is skipped by AddImage, so a filtered-out icon leaves no gap. The Shown predicates repeat
 * the composers' rejection tests, so a caller can count upcoming lines without building them.
 */
#include "forms/line_composer.h"

#include "core/paths.h"
#include "core/text_utils.h"
#include "forms/chat_markup.h"

namespace {

LinePiece TextPiece(const QString& text, LinePiece::Colour colour) {
    LinePiece p;
    p.kind = LinePiece::Text;
    p.text = text;
    p.colour = colour;
    return p;
}

// An empty path means no picture is wanted or known for this field, and the piece is dropped
// rather than added with no resource.
void AddImage(ComposedLine& line, const QString& path) {
    if (path.isEmpty()) return;
    LinePiece p;
    p.kind = LinePiece::Image;
    p.path = path;
    line.pieces.append(p);
}

}  // namespace

// These are the same two tests as ComposeChatLine's early returns, and past them it always returns
// a line, so true here means a line will be composed for the same message and filters.
bool ChatLineShown(const ChatMessage& m, const DisplayFilters& f) {
    return ChatPassesWealth(f, m.wealthLevel) && !StripPictureRefs(m.content).empty();
}

bool EntryLineShown(const RoomEntry& e, const DisplayFilters& f) {
    return EntryPasses(f, e.wealthLevel, e.motive);
}

std::optional<ComposedLine> ComposeChatLine(const ChatMessage& m, const std::string& vipLabel,
                                            const DisplayFilters& f, ViewerMark mark) {
    // The wealth test runs first, so a filtered message never pays for StripPictureRefs.
    if (!ChatPassesWealth(f, m.wealthLevel)) return std::nullopt;
    const std::string cleaned = StripPictureRefs(m.content);
    // A message made only of picture references yields no line at all.
    if (cleaned.empty()) return std::nullopt;

    ComposedLine line;
    // cleanedText keeps the emoticon markup, while plainText below collects only the text runs.
    line.cleanedText = Utf8ToWide(cleaned);
    if (f.showChatTime) {
        line.pieces.append(TextPiece(Utf8ToWide(m.timeText), LinePiece::Name));
        line.pieces.append(TextPiece(QStringLiteral(" "), LinePiece::Body));
    }
    // An empty label means the event shows no VIP icon. Otherwise the icon appears for every
    // sender, chosen by vipChatType. For example, label "X" with vipChatType 2 gives the vip_icon
    // picture and tip source "XVIP", while 0 gives no_vip_icon and "X".
    if (!vipLabel.empty()) {
        LinePiece vip;
        vip.kind = LinePiece::IconWithTip;
        const bool isVip = m.vipChatType > 0;
        vip.path = isVip ? QStringLiteral(":/assistant/vip_icon.png")
                         : QStringLiteral(":/assistant/no_vip_icon.png");
        vip.text = Utf8ToWide(vipLabel) + (isVip ? QStringLiteral("VIP") : QString());
        line.pieces.append(vip);
    }
    AddImage(line, ClientIconPath(f, m.clientType));
    AddImage(line, WealthIconPath(f, m.wealthLevel));
    AddImage(line, NobleIconPath(f, m.nobleLevel));
    AddImage(line, GuardIconPath(f, m.guardLevel));
    // A badge needs both a positive level and the filter switched on; its name and level travel in
    // the piece so the writer can draw them.
    if (m.badgeLevel > 0 && f.showFansBadge) {
        LinePiece badge;
        badge.kind = LinePiece::Badge;
        badge.text = Utf8ToWide(m.badgeName);
        badge.level = m.badgeLevel;
        badge.path = BadgePath(m.badgeLevel);
        line.pieces.append(badge);
    }
    AddImage(line, HorseIconPath(f, m.horseId, m.horseVariant));
    if (mark != ViewerMark::None) {
        LinePiece p;
        p.kind = LinePiece::Mark;
        p.text = ViewerMarkText(mark);
        line.pieces.append(p);
    }
    // Piece order is the on-screen order: time, VIP icon, icons, badge, horse, mark, then the name
    // cut to kNameChars, with the full-width colon kept in the name colour.
    line.pieces.append(TextPiece(ElideText(m.nickname, kNameChars), LinePiece::Name));
    line.pieces.append(TextPiece(QStringLiteral("："), LinePiece::Name));

    // Each text run is elided to kTextRunChars for display, but plainText gets the run in full, so
    // readers of plainText see the whole message.
    for (const MarkupSegment& seg : SplitEmotionText(cleaned)) {
        if (seg.kind == MarkupSegment::Emotion) {
            const QString path = EmotionPath(seg.text);
            // The existing comment covers the drop; the rest of the message is still laid out.
            if (path.isEmpty()) continue;  // an unknown set is dropped from the line
            LinePiece e;
            e.kind = LinePiece::Emotion;
            e.path = path;
            line.pieces.append(e);
        } else {
            line.pieces.append(TextPiece(ElideText(seg.text, kTextRunChars), LinePiece::Body));
            line.plainText += Utf8ToWide(seg.text);
        }
    }
    return line;
}

// plainText is left empty for entries, so the writer never passes them to the latency log.
std::optional<ComposedLine> ComposeEntryLine(const RoomEntry& e, const DisplayFilters& f) {
    if (!EntryLineShown(e, f)) return std::nullopt;
    ComposedLine line;
    AddImage(line, ClientIconPath(f, e.clientType));
    AddImage(line, WealthIconPath(f, e.wealthLevel));
    AddImage(line, NobleIconPath(f, e.nobleLevel));
    AddImage(line, GuardIconPath(f, e.guardLevel));
    line.pieces.append(TextPiece(ElideText(e.name, kNameChars), LinePiece::Name));
    // Without a motive the line reads just the name followed by the entry phrase.
    if (!e.motive.empty()) {
        line.pieces.append(TextPiece(QStringLiteral(" 通过 "), LinePiece::Body));
        line.pieces.append(TextPiece(Utf8ToWide(e.motive), LinePiece::Accent));
    }
    line.pieces.append(TextPiece(QStringLiteral(" 进入直播间"), LinePiece::Body));
    return line;
}

// No filtering happens here. An unknown gift has an empty name, and when CachedImagePath returns
// an empty path the icon is left out, leaving only the name and the count.
ComposedLine ComposeGiftLine(const GiftLineData& g) {
    ComposedLine line;
    line.pieces.append(TextPiece(ElideText(g.fromNick, kNameChars), LinePiece::Name));
    line.pieces.append(
        TextPiece(QStringLiteral(" 送出") + Utf8ToWide(g.giftName), LinePiece::Accent));
    AddImage(line, CachedImagePath(g.saleId));
    // num is printed as is, for example 5 gives "x5".
    line.pieces.append(TextPiece(QStringLiteral("x%1").arg(g.num), LinePiece::Accent));
    return line;
}

// The time prefix goes only into the visible piece; plainText holds just the note's own text.
ComposedLine ComposeNoticeLine(const QString& text, const QTime& at) {
    LinePiece piece;
    piece.kind = LinePiece::Text;
    piece.colour = LinePiece::Muted;
    piece.text = at.toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(' ') + text;
    ComposedLine line;
    line.pieces.append(piece);
    line.plainText = text;
    return line;
}
