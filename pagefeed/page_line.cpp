/*
 * Turns a PageLine into one HTML div. The kind is forced to a known value, class names are
 * filtered, and each text and attribute value goes through EscapeHtml. Pieces are appended in
 * order until the next one would pass kMaxLineHtml; a cut marker then ends the line.
 */
#include "pagefeed/page_line.h"

namespace {

QString SafeKind(const QString& kind) {
    static const QString kKinds[] = {QStringLiteral("chat"), QStringLiteral("gift"),
                                     QStringLiteral("entry"), QStringLiteral("gap")};
    for (const QString& k : kKinds)
        if (kind == k) return k;
    // Any unknown or empty kind falls back to the first entry, chat.
    return kKinds[0];
}

// Class names come from the program, but are still kept to a harmless alphabet.
QString SafeClass(const QString& cls) {
    QString out;
    for (QChar c : cls)
        if (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char(' ')) out += c;
    return out;
}

QString Attr(const char* name, const QString& value) {
    // The value is escaped and placed in double quotes, so a quote inside it cannot end the
    // attribute.
    return QLatin1Char(' ') + QLatin1String(name) + QStringLiteral("=\"") + EscapeHtml(value) +
           QLatin1Char('"');
}

}  // namespace

QString PageLine::visibleText() const {
    QString text;
    for (const PagePiece& p : pieces)
        if (p.kind == PagePiece::Text) text += p.text;
    return text;
}

QString EscapeHtml(const QString& text) {
    QString out;
    // An eighth extra is reserved for entities, which are longer than the characters they replace.
    out.reserve(text.size() + text.size() / 8);
    for (QChar c : text) {
        switch (c.unicode()) {
            case '&':
                out += QStringLiteral("&amp;");
                break;
            case '<':
                out += QStringLiteral("&lt;");
                break;
            case '>':
                out += QStringLiteral("&gt;");
                break;
            case '"':
                out += QStringLiteral("&quot;");
                break;
            case '\'':
                out += QStringLiteral("&#39;");
                break;
            case '\n':
                out += QStringLiteral("&#10;");
                break;
            case '\r':
                out += QStringLiteral("&#13;");
                break;
            // NUL becomes U+FFFD, the replacement character.
            case 0:
                out += QChar(0xFFFD);
                break;
            default:
                out += c;
        }
    }
    return out;
}

namespace {

QString PieceHtml(const PagePiece& p) {
    if (p.kind == PagePiece::Text)
        return QStringLiteral("<span") + Attr("class", SafeClass(p.cls)) + QLatin1Char('>') +
               EscapeHtml(p.text) + QStringLiteral("</span>");
    QString cls = SafeClass(p.cls);
    // Only a piece with more than one frame gets qx-strip and the frame attributes; 0 or 1 frames
    // is a plain picture.
    if (p.frames > 1) cls += QStringLiteral(" qx-strip");
    QString html =
        QStringLiteral("<img") + Attr("class", cls) + Attr("src", p.src) + Attr("alt", p.text);
    // data-level is written only for a positive level.
    if (p.level > 0) html += Attr("data-level", QString::number(p.level));
    if (p.frames > 1) {
        html += Attr("data-frames", QString::number(p.frames)) +
                Attr("data-w", QString::number(p.frameWidth)) +
                Attr("data-h", QString::number(p.frameHeight)) +
                Attr("data-ms", QString::number(p.frameMs));
    }
    return html + QLatin1Char('>');
}

}  // namespace

QByteArray RenderLineHtml(const PageLine& line) {
    const QString kind = SafeKind(line.kind);
    // The nickname is cut before escaping, so the limit counts the nickname's own UTF-16 units,
    // not its escaped length.
    QByteArray html = (QStringLiteral("<div class=\"qx-line qx-") + kind + QLatin1Char('"') +
                       Attr("data-kind", kind) + Attr("data-nick", line.nick.left(kMaxNickChars)) +
                       QLatin1Char('>'))
                          .toUtf8();
    const QByteArray end = "</div>";
    const QByteArray cut = QStringLiteral("<span class=\"qx-body\">…</span>").toUtf8();
    // The budget leaves room for the cut marker and the closing tag, so they can always be
    // appended.
    const int budget = kMaxLineHtml - cut.size() - end.size();
    for (const PagePiece& p : line.pieces) {
        const QByteArray piece = PieceHtml(p).toUtf8();
        // The first piece that does not fit ends the line, even if later, smaller pieces would
        // fit. With the 32-byte marker the budget is 32730, so at 32700 bytes a 40-byte piece is
        // cut.
        if (html.size() + piece.size() > budget) {
            html += cut;
            break;
        }
        html += piece;
    }
    html += end;
    return html;
}
