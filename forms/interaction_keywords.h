#pragma once
// The interaction counter's rules, free of widgets: which keyword a collected chat message
// carries, which messages are votes, the keyword table a count builds up, and how list rows
// are labelled and ordered.

#include <QList>
#include <QMap>
#include <QString>

#include <string>

// The kind the overlay hands a message over with.
enum InterationFilter {
    kFilterTopic = 0,    // text between two "@"
    kFilterSong = 1,     // text between "《" and "》"
    kFilterVoteOne = 2,  // a "1" vote
    kFilterVoteTwo = 3,  // a "2" vote
};

// One collected message.
struct InterationRecord {
    int filter = 0;
    QString nick;      // the sender's full nickname
    QString content;   // the message with its emoticon markup, picture references removed
    int vip = 0;       // the sender's VIP chat type; above 0 is a VIP
    std::string game;  // UTF-8 VIP label of the chat packet, possibly empty
};

// What one list row shows.
struct InterationItemData {
    int filter = 0;
    QString keyword;
    int count = 0;
};

// The first shortest match of the kind's pattern in `content`, delimiters included ("@abc@",
// "《abc》", "1", "2"); empty for an unknown kind or when nothing matches.
QString InterationKeyword(const QString& content, int filter);

// Whether a chat text is a vote for `digit` ('1' or '2'): after trimming, nothing but that digit,
// once or repeated ("1", "111"; not "121", "-1" or "1 1").
bool IsVoteText(const QString& text, QChar digit);

// Whether the overlay hands `plainText` over as `filter`: a song request or a topic when its
// pattern is found anywhere, a vote when the whole text is that vote.
bool MatchesInterationFilter(const QString& plainText, int filter);

// The list orders vote rows together: kind 3 folds into 2.
inline int InterationSortKind(int filter) {
    return filter == kFilterVoteTwo ? kFilterVoteOne : filter;
}

// The row text: the vote keywords read "扣1" and "扣2", every other keyword stands as it is.
QString InterationRowLabel(const QString& keyword);

// Every message collected since the count started, under the keyword it carried, in arrival order.
class InterationKeywordTable {
public:
    // Files the record under `keyword` and returns how many records that keyword now holds.
    int add(const QString& keyword, const InterationRecord& record);
    void clear() { m_records.clear(); }
    bool contains(const QString& keyword) const { return m_records.contains(keyword); }
    QList<InterationRecord> records(const QString& keyword) const {
        return m_records.value(keyword);
    }
    int count(const QString& keyword) const { return m_records.value(keyword).size(); }
    int keywordCount() const { return int(m_records.size()); }
    QStringList keywords() const { return m_records.keys(); }

private:
    QMap<QString, QList<InterationRecord>> m_records;
};
