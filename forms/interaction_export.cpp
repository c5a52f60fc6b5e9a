/*
 * Builds the interaction window's text results from the count rows and the song-queue rows. Both
 * exports first pass the count rows through RowsByCount, a stable descending sort of a copy. Every
 * CSV field goes through CsvField before the fields are joined with commas and ended with CRLF.
 */
#include "forms/interaction_export.h"

#include <algorithm>

namespace {

// Any filter other than topic and song gets the vote label, whichever vote digit it is.
QString kindName(int filter) {
    switch (filter) {
        case kFilterTopic:
            return QStringLiteral("话题");
        case kFilterSong:
            return QStringLiteral("点歌");
        default:
            return QStringLiteral("投票");
    }
}

QString csvLine(const QStringList& fields) {
    QStringList out;
    out.reserve(fields.size());
    for (const QString& f : fields) out << CsvField(f);
    return out.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

}  // namespace

// The list is taken by value and the copy is sorted. stable_sort keeps arrival order among equal
// counts, so [A 3, B 5, C 3] becomes [B 5, A 3, C 3].
QList<InterationItemData> RowsByCount(QList<InterationItemData> rows) {
    std::stable_sort(
        rows.begin(), rows.end(),
        [](const InterationItemData& a, const InterationItemData& b) { return a.count > b.count; });
    return rows;
}

QByteArray InteractionCsv(const QList<InterationItemData>& countRows,
                          const QList<SongRequest>& queueRows) {
    QString text =
        csvLine({QStringLiteral("类型"), QStringLiteral("关键词"), QStringLiteral("数量")});
    for (const InterationItemData& r : RowsByCount(countRows))
        text += csvLine({kindName(r.filter), r.keyword, QString::number(r.count)});
    // A bare CRLF line separates the count table from the queue table.
    text += QStringLiteral("\r\n");
    text += csvLine({QStringLiteral("歌名"), QStringLiteral("点歌人数"), QStringLiteral("首点"),
                     QStringLiteral("状态")});
    for (const SongRequest& r : queueRows)
        text += csvLine({r.title, QString::number(r.askerCount()), r.firstBy,
                         r.played ? QStringLiteral("已播") : QStringLiteral("等待")});
    // The three BOM bytes are prepended to the UTF-8 text.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

// Rows are joined by two spaces; an empty list gives an empty string.
QString ShortResult(const QList<InterationItemData>& countRows) {
    QStringList parts;
    for (const InterationItemData& r : RowsByCount(countRows))
        parts << QStringLiteral("%1：%2票").arg(r.keyword).arg(r.count);
    return parts.join(QStringLiteral("  "));
}
