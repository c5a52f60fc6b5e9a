#pragma once
// The overlay's composed lines (forms/line_composer.h) as lines of the browser-source page: the
// same pieces in the same order, text runs as text, pictures as the page's URLs with an alt text.
// Plain data in and out.

#include "forms/line_composer.h"
#include "pagefeed/page_line.h"

#include <QTime>

#include <optional>
#include <variant>

// `kind` is chat, gift, entry or gap; `nick` the viewer the line is about. `giftName` is the alt
// text of a gift line's picture.
PageLine ToPageLine(const ComposedLine& line, const QString& kind, const QString& nick,
                    const QString& giftName = QString());

// The alt text of one of the overlay's pictures ("财富等级12", "安卓", ...).
QString PictureAltText(const QString& path);

// One of the program's own notes about the link ("连接中断 12 秒"), with the time it was written.
struct PageNote {
    QString text;
    QTime at;
};

// A line for the page as it came from the room, kept until a page needs it: the room's record
// and the display filters of that moment, so composing it later gives exactly the line composing
// it at once would have. A gift is kept only when the gift filters showed it.
struct PageLineRecord {
    std::variant<ChatLine, GiftLineData, RoomEntry, PageNote> what;
    DisplayFilters filters;
};

// The page's line of a record; nothing when the filters leave it out.
std::optional<PageLine> ComposePageLine(const PageLineRecord& record);
// Whether ComposePageLine makes a line of it: cheap, nothing is composed.
bool PageLineShown(const PageLineRecord& record);
