#pragma once
// The overlay's composed lines (forms/line_composer.h) as lines of the browser-source page: the
// same pieces in the same order, text runs as text, pictures as the page's URLs with an alt text.
// Plain data in and out.

#include "forms/line_composer.h"
#include "pagefeed/page_line.h"

// `kind` is chat, gift, entry or gap; `nick` the viewer the line is about. `giftName` is the alt
// text of a gift line's picture.
PageLine ToPageLine(const ComposedLine& line, const QString& kind, const QString& nick,
                    const QString& giftName = QString());

// The alt text of one of the overlay's pictures ("财富等级12", "安卓", ...).
QString PictureAltText(const QString& path);
