/*
 * Matches collected chat text against the four interaction kinds. Topics and songs use lazily
 * matching patterns, built once as function-local statics and shared by keyword extraction and
 * filter checks. A vote instead needs the whole trimmed text to repeat one digit.
 * InterationKeywordTable files records per keyword in a QMap, so its keyword list comes out in key
 * order rather than arrival order.
 */
#include "forms/interaction_keywords.h"

#include <QRegularExpression>

namespace {

const QRegularExpression& patternFor(int filter) {
    // Shortest matches, so "《A》《B》" carries "《A》" and "@a@b@" carries "@a@".
    static const QRegularExpression topic(QStringLiteral("@.*@"),
                                          QRegularExpression::InvertedGreedinessOption);
    static const QRegularExpression song(QStringLiteral("《.*》"),
                                         QRegularExpression::InvertedGreedinessOption);
    static const QRegularExpression one(QStringLiteral("1"));
    static const QRegularExpression two(QStringLiteral("2"));
    // A default-constructed expression is returned for unknown kinds; both callers handle unknown
    // kinds before matching on it.
    static const QRegularExpression none;
    switch (filter) {
        case kFilterTopic:
            return topic;
        case kFilterSong:
            return song;
        case kFilterVoteOne:
            return one;
        case kFilterVoteTwo:
            return two;
        default:
            return none;
    }
}

// This relies on the four kinds being numbered 0 to 3 with no gaps.
bool isKnownFilter(int filter) { return filter >= kFilterTopic && filter <= kFilterVoteTwo; }

}  // namespace

// For the vote kinds the pattern is the bare digit, so any text containing "1" yields "1" here.
// MatchesInterationFilter is the stricter test of whether a text counts as a vote.
QString InterationKeyword(const QString& content, int filter) {
    if (!isKnownFilter(filter)) return QString();
    const QRegularExpressionMatch match = patternFor(filter).match(content);
    return match.hasMatch() ? match.captured(0) : QString();
}

// trimmed removes only surrounding whitespace: "  11 " passes for '1', while "1 1" fails on the
// inner space.
bool IsVoteText(const QString& text, QChar digit) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return false;
    for (QChar c : trimmed) {
        if (c != digit) return false;
    }
    return true;
}

bool MatchesInterationFilter(const QString& plainText, int filter) {
    switch (filter) {
        case kFilterTopic:
        case kFilterSong:
            return patternFor(filter).match(plainText).hasMatch();
        case kFilterVoteOne:
            return IsVoteText(plainText, QLatin1Char('1'));
        case kFilterVoteTwo:
            return IsVoteText(plainText, QLatin1Char('2'));
        default:
            return false;
    }
}

// Only the exact keywords "1" and "2" get the prefix; "11" stays as it is.
QString InterationRowLabel(const QString& keyword) {
    if (keyword == QLatin1String("1") || keyword == QLatin1String("2"))
        return QStringLiteral("扣%1").arg(keyword);
    return keyword;
}

// operator[] inserts an empty list for a new keyword, so the first record under a keyword returns
// 1.
int InterationKeywordTable::add(const QString& keyword, const InterationRecord& record) {
    QList<InterationRecord>& list = m_records[keyword];
    list.append(record);
    return int(list.size());
}
