/*
 * Applies the display settings as pure decisions. Chat and entry lines pass or fail the wealth and
 * route switches. Gifts go through one price rule, whichever way their host check and total are
 * known. Icon paths are built only when their switch is on and the level or id qualifies, and vote
 * and song/topic checks classify plain chat text for the interaction window.
 */
#include "forms/display_filters.h"

#include "feed/room_events.h"

#include <QRegularExpression>

// A level equal to the threshold passes: with chatWealth 5, level 5 shows and level 4 is hidden.
bool ChatPassesWealth(const DisplayFilters& f, int wealthLevel) {
    return !(f.showChatOnWealth && wealthLevel < f.chatWealth);
}

bool EntryPasses(const DisplayFilters& f, int wealthLevel, const std::string& motive) {
    if (f.showEnterOnWealth && wealthLevel < f.enterWealth) return false;
    if (motive.empty()) return true;
    if (motive == "主播拉大招") return f.showEnterFromLiveNotify;
    if (motive == "圣旨") return f.showEnterFromDecree;
    if (motive == "千里传音") return f.showEnterFromShout;
    if (motive == "大V推荐") return f.showEnterFromBigV;
    if (motive == "精彩推荐") return f.showEnterFromWonderful;
    // Any non-empty motive other than the five named above follows the game-category switch.
    return f.showEnterFromGameCategory;
}

namespace {

// The total is filled in even when the gift stays hidden. A gift is hidden when it is not for the
// host, when it is free (total and bag value both 0) and free gifts are off, or when the price
// filter is on and the total is at or below giftPrice; so giftPrice 100 hides 10 × 10.
GiftDecision DecidePrice(const DisplayFilters& f, bool forHost, std::int64_t total, int bagValue) {
    GiftDecision d;
    d.total = total;
    if (!forHost) return d;
    if (!f.showFreeGift && d.total == 0 && bagValue == 0) return d;
    if (f.showGiftOnPrice && d.total <= f.giftPrice) return d;
    d.shown = true;
    return d;
}

}  // namespace

GiftDecision DecideGift(const DisplayFilters& f, int subCid, int toId, int joinedChannel,
                        int hostUid, int num, int price, int bagValue) {
    // num is widened to 64 bits before multiplying, so 100000 × 100000 does not wrap an int.
    return DecidePrice(f, GiftIsForHost(subCid, toId, joinedChannel, hostUid),
                       static_cast<std::int64_t>(num) * price, bagValue);
}

GiftDecision DecideGift(const DisplayFilters& f, const GiftEvent& gift) {
    return DecidePrice(f, gift.forHost, gift.value, gift.bagValue);
}

GiftDecision DecideHostGift(const DisplayFilters& f, int num, int price, int bagValue) {
    return DecidePrice(f, true, static_cast<std::int64_t>(num) * price, bagValue);
}

QString ClientIconPath(const DisplayFilters& f, int clientType) {
    if (!f.showClientType) return {};
    if (clientType == 1001) return QStringLiteral(":/assistant/android.png");
    if (clientType == 1002) return QStringLiteral(":/assistant/ios.png");
    // Every type from 4000 through 4999 inclusive shares the web icon; any other unlisted type
    // gets none.
    if (clientType >= 4000 && clientType <= 4999) return QStringLiteral(":/assistant/web.png");
    return {};
}

QString WealthIconPath(const DisplayFilters& f, int wealthLevel) {
    if (wealthLevel <= 0 || !f.showIconOnWealth || f.iconWealth > wealthLevel) return {};
    return QStringLiteral(":/assistant/wealth/%1@2x.png").arg(wealthLevel);
}

QString NobleIconPath(const DisplayFilters& f, int nobleLevel) {
    if (nobleLevel <= 0 || !f.showNoble) return {};
    return QStringLiteral(":/assistant/noble/%1.png").arg(nobleLevel);
}

QString GuardIconPath(const DisplayFilters& f, int guardLevel) {
    if (guardLevel <= 0 || !f.showGuard) return {};
    return QStringLiteral(":/assistant/guard/lv%1.png").arg(guardLevel);
}

QString HorseIconPath(const DisplayFilters& f, int horseId, int variant) {
    // Ids below 300 carry no picture.
    if (!f.showRole || horseId < 300) return {};
    return QStringLiteral(":/assistant/horse/%1_%2.png").arg(horseId).arg(variant);
}

QColor BadgeColor(int level) {
    struct Step {
        int above;
        const char* colour;
    };
    static const Step kSteps[] = {{27, "#601500"}, {24, "#66001d"}, {21, "#6426a6"},
                                  {18, "#046865"}, {15, "#0f5595"}, {12, "#92380d"},
                                  {9, "#a32581"},  {6, "#642d9f"},  {3, "#056e6b"}};
    // Steps run from the highest threshold down, and the first one the level exceeds wins. Level
    // 10 passes 9 and level 7 passes 6; levels 3 and below take the fallback.
    for (const Step& s : kSteps)
        if (level > s.above) return QColor(QLatin1String(s.colour));
    return QColor(QLatin1String("#0f5595"));
}

QString BadgePath(int level) { return QStringLiteral(":/assistant/badge/%1.webp").arg(level); }

QString FollowerText(long long count) {
    if (count <= 9999999) return QStringLiteral("关注：%1").arg(count);
    // Integer division by 1000 truncates before the tenths are taken, so 12,345,678 becomes 12345
    // / 10.0 = 1234.5 and shows as "1234.5w". The 'g' format with 12 digits keeps such values out
    // of exponent form.
    const double tenThousands = static_cast<double>(count / 1000) / 10.0;
    return QStringLiteral("关注：%1w").arg(tenThousands, 0, 'g', 12);
}

bool VoteMatches(const QString& text, int digit) {
    const QChar d = QChar(u'0' + digit);
    if (!text.contains(d)) return false;
    const QString trimmed = text.trimmed();
    bool ok = false;
    const long long n = trimmed.toLongLong(&ok);
    if (ok && n == digit) return true;
    // Apart from the bare digit, the trimmed text must be exactly the integer's decimal form:
    // "1.0" fails to parse, and "011" parses to 11 but prints as "11".
    if (!ok || QString::number(n) != trimmed) return false;
    // Above 1, every character must be the digit: "111" has three '1's in three characters and
    // counts, while "121" has two and does not.
    if (n > 1) return text.count(d) == trimmed.size();
    return true;
}

std::vector<int> InteractionKinds(const DisplayFilters& f, const QString& plainText) {
    // Each pattern is compiled once. Only whether a match exists is used, and since '.' stops at a
    // line break, both brackets must lie on one line.
    static const QRegularExpression song(QStringLiteral("《.*》"),
                                         QRegularExpression::InvertedGreedinessOption);
    static const QRegularExpression topic(QStringLiteral("@.*@"),
                                          QRegularExpression::InvertedGreedinessOption);
    std::vector<int> kinds;
    // Song is tested before topic, so a text with both lists KindSong first.
    if (f.filterSong && song.match(plainText).hasMatch()) kinds.push_back(KindSong);
    if (f.filterTopic && topic.match(plainText).hasMatch()) kinds.push_back(KindTopic);
    if (f.filterSupport) {
        if (VoteMatches(plainText, 1)) kinds.push_back(KindVoteOne);
        if (VoteMatches(plainText, 2)) kinds.push_back(KindVoteTwo);
    }
    return kinds;
}
