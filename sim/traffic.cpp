/*
 * Generates a room's simulated event stream as packed frames. next() chooses an event kind by a
 * weighted roll, or with hostile traffic sometimes a prebuilt malformed frame, and hands off to
 * one builder. Each builder packs a msgpack body with its own field layout and wraps it with
 * PackFrame() under that kind's two ids, returning it with a label for the log. The builders share
 * one random source, the room state in m_room (whose follower and viewer counts drift between
 * calls) and the m_tally counters.
 */
#include "sim/traffic.h"

#include "sim/frame_io.h"
#include "sim/gift_catalogue.h"
#include "sim/json_text.h"

#include <ctime>
#include <msgpack.hpp>

namespace {

using Packer = msgpack::packer<msgpack::sbuffer>;

// With a fixed viewer count N, chat names come from the first N entries; N is at most 20, the size
// of this table.
const char* const kNicknames[] = {
    "快乐的小鱼", "风一样的男子", "追梦少年", "甜甜圈",   "夜猫子", "星河漫步", "一只小可爱",
    "王者归来",   "北方的狼",     "柠檬不萌", "吃瓜群众", "路人甲", "隔壁老王", "梦里花落知多少",
    "打野小能手", "奶茶续命",     "云淡风轻", "暴躁老哥", "小透明", "天天向上"};
// Texts a page must show as they are, running nothing.
const char* const kMarkupTexts[] = {"<script>alert(1)</script>", "<img src=x onerror=alert(2)>",
                                    "\"><svg onload=alert(3)>", "a & b &lt; 'c'"};
const char* const kMarkupNicknames[] = {"\"q' onmouseover=\"alert(4)", "<b>粗</b>"};
const char* const kServers[] = {"电信一区", "网通二区", "双线三区", "微信区",
                                "QQ区",     "安卓一区", "苹果二区"};
const char* const kPhrases[] = {
    "主播好厉害",       "这波操作666",      "哈哈哈哈哈",     "来了来了",       "晚上好呀",
    "求带上分",         "主播今天状态不错", "这个英雄怎么玩", "稳住，我们能赢", "关注了，每天都来",
    "刚下班就来看直播", "这局必胜",         "前排围观",       "主播声音好好听", "能不能教一下出装"};
const char* const kSongs[] = {"晴天",   "稻香",   "平凡之路", "光年之外",
                              "起风了", "孤勇者", "小幸运",   "七里香"};
const char* const kTopics[] = {"今日话题", "最强英雄", "周末去哪", "上分秘籍"};
// "1" and "2" appear twice each, so they are drawn twice as often as the other votes; one entry
// carries surrounding spaces.
const char* const kVotes[] = {"1", "2", "111", "22", "1", "2", "121", " 1 "};
const char* const kVipLabels[] = {"王者荣耀", "和平精英", "梦幻西游"};
const char* const kBadgeNames[] = {"星粉", "小星星", "铁粉", "宝贝"};
// Every route the entry filters know, then one they do not, then no route at all.
const char* const kMotives[] = {"主播拉大招", "圣旨",     "千里传音", "大V推荐",
                                "精彩推荐",   "游戏分类", "",         ""};
const int kClientTypes[] = {1001, 1002, 4001, 4500, 0, 0};
// Three of the eight entries are 0, so 3 draws in 8 give no noble level.
const int kNobleLevels[] = {0, 0, 0, 25, 50, 100, 200, 300};
const int kHorseIds[] = {300, 400, 450, 500, 550, 600, 800};
// Four of the ten counts are 1, so a single gift is the commonest draw.
const int kGiftCounts[] = {1, 1, 1, 1, 2, 5, 10, 66, 99, 520};

void packStr(Packer& pk, const std::string& s) { pk.pack(s); }

// Room event bodies are a few hundred bytes: one small allocation each rather than the packer's
// default 8 KiB.
constexpr std::size_t kBodyReserve = 1024;

// Opens the body {"data": {listKey: [count items]}}; the caller packs the items.
void openDataList(Packer& pk, const char* listKey, int count) {
    pk.pack_map(1);
    packStr(pk, "data");
    pk.pack_map(1);
    packStr(pk, listKey);
    pk.pack_array(static_cast<std::uint32_t>(count));
}

// A count frame: a body of one number under `key`.
TrafficFrame countFrame(std::uint16_t sid, std::uint16_t cid, const char* key, int value,
                        const char* what) {
    msgpack::sbuffer buffer(kBodyReserve);
    Packer pk(buffer);
    pk.pack_map(1);
    packStr(pk, key);
    pk.pack(value);
    return {PackFrame(sid, cid, buffer.data(), buffer.size()), what};
}

}  // namespace

// Hostile frames are built once here from the room as given; later drift of m_room does not change
// them.
TrafficGenerator::TrafficGenerator(std::uint32_t seed, TrafficRoom room, bool hostile)
    : m_rng(seed), m_room(std::move(room)), m_hostile(hostile) {
    if (m_hostile) m_hostileFrames = HostileFrames(m_room);
}

// Inclusive on both ends: range(1, 3) is 1 plus the random value modulo 3. Callers keep hi at or
// above lo.
int TrafficGenerator::range(int lo, int hi) {
    return lo + static_cast<int>(m_rng() % static_cast<std::uint32_t>(hi - lo + 1));
}

// Returns a reference to the cached member, whose text changes when a later call falls in a new
// second.
const std::string& TrafficGenerator::timeText() {
    // Formatted once a second, not for every line: thousands of lines a second share it.
    const std::time_t now = std::time(nullptr);
    if (now != m_timeTextOf) {
        std::tm local{};
        localtime_r(&now, &local);
        char text[32];
        std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
        m_timeText = text;
        m_timeTextOf = now;
    }
    return m_timeText;
}

std::string TrafficGenerator::nickname() {
    // Markup nicknames replace plain ones only when markup is on, about one time in ten.
    if (m_markup && chance(10)) return pick(kMarkupNicknames);
    return pick(kNicknames);
}

std::string TrafficGenerator::chatText() {
    // A markup text returns here, before stamping, so it never carries a stamp.
    if (m_markup && chance(10)) return pick(kMarkupTexts);
    std::string text = plainChatText();
    if (!m_stamp) return text;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    char stamp[48];
    // The sequence counts stamped texts only. A clock reading of 1 s and 0 ns gives "#3@1000000 "
    // for the third stamp.
    std::snprintf(stamp, sizeof(stamp), "#%llu@%lld ", static_cast<unsigned long long>(++m_stamps),
                  static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000);
    return stamp + text;
}

std::string TrafficGenerator::plainChatText() {
    // Twelve outcomes: votes take two of them and cases 10 and 11 fall to a plain phrase, so a
    // vote has a 1 in 6 share.
    switch (range(0, 11)) {
        case 0:
            return std::string("点歌《") + pick(kSongs) + "》";
        case 1:
            return std::string("@") + pick(kTopics) + "@ " + pick(kPhrases);
        case 2:
        case 3:
            return pick(kVotes);
        case 4:
            return std::string(pick(kPhrases)) + "[emts]_sys_" + std::to_string(range(1, 98)) +
                   "[/emts]";
        case 5:
            return "[emts]_qx_" + std::to_string(range(1, 48)) + "[/emts]" + pick(kPhrases) +
                   "[emts]_sys_" + std::to_string(range(1, 98)) + "[/emts]";
        case 6: {
            char name[8];
            // Three digits with leading zeros: 7 becomes "007".
            std::snprintf(name, sizeof(name), "%03d", range(0, 211));
            return std::string("[emts]_fable_#") + name + "[/emts]" + pick(kPhrases);
        }
        case 7:
            return std::string(pick(kPhrases)) + "[img]" + m_room.baseUrl + "/gift/icon/" +
                   std::to_string(SimGifts()[std::size_t(range(0, 39))].saleId) + ".png[/img]";
        case 8:  // a picture alone: the overlay shows no line for it
            return "[img]" + m_room.baseUrl + "/portrait/10001.png[/img]";
        case 9:  // longer than a line shows
            return std::string(pick(kPhrases)) + "，" + pick(kPhrases) + "，" + pick(kPhrases) +
                   "，" + pick(kPhrases);
        default:
            return pick(kPhrases);
    }
}

TrafficFrame TrafficGenerator::publicChat(bool secondKind) {
    // With fixed viewers only the first kind is built, since only it picks nicknames from
    // kNicknames by viewer index.
    if (m_viewers > 0) secondKind = false;
    const int count = m_chatOnly ? 1 : range(1, 3);
    // Counts messages, not frames: one frame of 3 messages adds 3.
    m_tally.chat += count;
    // One label per frame, shared by every message of the second kind.
    const std::string label = pick(kVipLabels);
    msgpack::sbuffer buffer(kBodyReserve);
    Packer pk(buffer);
    pk.pack_map(1);
    packStr(pk, "msg");
    pk.pack_array(static_cast<std::uint32_t>(count));
    for (int i = 0; i < count; ++i) {
        const bool badge = chance(40);
        if (!secondKind) {
            // Nickname under 197, the viewer's attributes as a map under 7.
            pk.pack_map(badge ? 5 : 4);
            pk.pack(197);
            packStr(pk,
                    m_viewers > 0 ? std::string(kNicknames[range(0, m_viewers - 1)]) : nickname());
            pk.pack(4);
            packStr(pk, chatText());
            pk.pack(5);
            packStr(pk, timeText());
            pk.pack(7);
            const bool horse = chance(25);
            // Five attribute fields, plus the mount under 201 when horse is drawn.
            pk.pack_map(horse ? 6 : 5);
            pk.pack(4);
            pk.pack(range(0, 1));
            pk.pack(72);
            pk.pack(pick(kClientTypes));
            pk.pack(141);
            pk.pack(chance(20) ? 0 : range(1, 51));
            pk.pack(142);
            pk.pack(pick(kNobleLevels));
            pk.pack(143);
            pk.pack(chance(70) ? 0 : range(1, 15));
            if (horse) {
                pk.pack(201);
                pk.pack_map(2);
                pk.pack(1);
                pk.pack(pick(kHorseIds));
                pk.pack(2);
                pk.pack(range(100, 299));
            }
        } else {
            // Nickname, server and VIP type as JSON text under 7; the game label under 11.
            JsonText nick;
            nick.beginObject()
                .key("nickname")
                .value(nickname())
                .key("server")
                .value(pick(kServers))
                .key("vip_chat_type")
                .value(chance(50) ? range(1, 3) : 0)
                .endObject();
            pk.pack_map(badge ? 5 : 4);
            pk.pack(7);
            packStr(pk, nick.text());
            pk.pack(4);
            packStr(pk, chatText());
            pk.pack(5);
            packStr(pk, timeText());
            pk.pack(11);
            packStr(pk, label);
        }
        if (badge) {
            JsonText info;
            info.beginObject().key("badgeInfo").beginObject();
            info.key("badgename").value(pick(kBadgeNames)).key("level").value(range(1, 30));
            info.endObject().endObject();
            pk.pack(99);
            packStr(pk, info.text());
        }
    }
    if (secondKind)
        return {PackFrame(0x0217, 0x8001, buffer.data(), buffer.size()), "chat 0x0217/0x8001"};
    return {PackFrame(0x0203, 0x8011, buffer.data(), buffer.size()), "chat 0x0203/0x8011"};
}

TrafficFrame TrafficGenerator::entries() {
    const int count = range(1, 2);
    // Counts entries, 1 or 2 per frame.
    m_tally.entry += count;
    msgpack::sbuffer buffer(kBodyReserve);
    Packer pk(buffer);
    openDataList(pk, "msg_list", count);
    for (int i = 0; i < count; ++i) {
        pk.pack_map(6);
        packStr(pk, "name");
        packStr(pk, nickname());
        packStr(pk, "motive");
        packStr(pk, pick(kMotives));
        packStr(pk, "clienttype");
        pk.pack(pick(kClientTypes));
        packStr(pk, "wealth");
        pk.pack(range(0, 51));
        packStr(pk, "noble");
        pk.pack(pick(kNobleLevels));
        packStr(pk, "protect");
        pk.pack(chance(70) ? 0 : range(1, 15));
    }
    return {PackFrame(0x0200, 0x8010, buffer.data(), buffer.size()), "entry 0x0200/0x8010"};
}

namespace {

// All nine fields are always packed. A gift for elsewhere changes tonick, adds 7 to toid and adds
// 1 to subcid, so none of them matches the room.
void packGiftFields(Packer& pk, const SimGift& gift, const std::string& from,
                    const TrafficRoom& room, int num, int combo, bool elsewhere) {
    pk.pack_map(9);
    packStr(pk, "fromnick");
    packStr(pk, from);
    packStr(pk, "tonick");
    packStr(pk, elsewhere ? std::string("别的主播") : room.hostNick);
    packStr(pk, "giftname");
    packStr(pk, gift.name);
    packStr(pk, "toid");
    pk.pack(elsewhere ? room.hostUid + 7 : room.hostUid);
    packStr(pk, "num");
    pk.pack(num);
    packStr(pk, "saleid");
    pk.pack(gift.saleId);
    packStr(pk, "combo");
    pk.pack(combo);
    packStr(pk, "topcid");
    pk.pack(room.roomId);
    packStr(pk, "subcid");
    pk.pack(elsewhere ? room.channelId + 1 : room.channelId);
}

}  // namespace

// Any gift in SimGifts() can be drawn, with a combo of 1 to 20.
TrafficFrame TrafficGenerator::gameGift() {
    const SimGift& gift = SimGifts()[std::size_t(range(0, int(SimGifts().size()) - 1))];
    msgpack::sbuffer buffer(kBodyReserve);
    Packer pk(buffer);
    // Now and then a gift for someone else in the same broadcast: the overlay must not show it.
    const bool elsewhere = chance(5);
    const bool wrapped = !chance(50);
    const std::string from = nickname();
    const int num = pick(kGiftCounts);
    // Depending on the draw, the same nine-field map goes out either bare or nested under "data",
    // with the same frame ids.
    if (wrapped) {
        pk.pack_map(1);
        packStr(pk, "data");
    }
    packGiftFields(pk, gift, from, m_room, num, range(1, 20), elsewhere);
    // Gifts for another host add nothing to the tally. The value is price times count, so a gift
    // priced 10 sent 520 times adds 5200.
    if (!elsewhere) {
        ++m_tally.gift;
        m_tally.value += static_cast<long long>(gift.price) * num;
    }
    return {PackFrame(0xA038, 4, buffer.data(), buffer.size()), "gift 0xA038/4"};
}

TrafficFrame TrafficGenerator::broadcastGifts() {
    const int count = range(1, 3);
    msgpack::sbuffer buffer(kBodyReserve);
    Packer pk(buffer);
    openDataList(pk, "bc_list", count);
    for (int i = 0; i < count; ++i) {
        const SimGift& gift = SimGifts()[std::size_t(range(0, int(SimGifts().size()) - 1))];
        const std::string from = nickname();
        const int num = pick(kGiftCounts);
        // Broadcast gifts always go to this room, and every one is tallied.
        packGiftFields(pk, gift, from, m_room, num, range(1, 5), false);
        ++m_tally.gift;
        m_tally.value += static_cast<long long>(gift.price) * num;
    }
    return {PackFrame(0xA0C7, 1, buffer.data(), buffer.size()), "gifts 0xA0C7/1"};
}

// Takes plain nicknames even with markup on, and adds nothing to the tally.
TrafficFrame TrafficGenerator::recreationGift() {
    const SimGift& gift = SimGifts()[std::size_t(range(0, int(SimGifts().size()) - 1))];
    msgpack::sbuffer buffer(kBodyReserve);
    Packer pk(buffer);
    pk.pack_map(4);
    packStr(pk, "fromnick");
    packStr(pk, pick(kNicknames));
    packStr(pk, "tonick");
    packStr(pk, m_room.hostNick);
    packStr(pk, "giftname");
    packStr(pk, gift.name);
    packStr(pk, "num");
    pk.pack(pick(kGiftCounts));
    return {PackFrame(0xA001, 4, buffer.data(), buffer.size()), "gift 0xA001/4"};
}

TrafficFrame TrafficGenerator::followerCount() {
    // Followers only grow, by 0 to 3 per frame.
    m_room.followers += range(0, 3);
    ++m_tally.follow;
    return countFrame(0xA002, 3, "follower_num", m_room.followers, "followers 0xA002/3");
}

TrafficFrame TrafficGenerator::userCount() {
    // Viewers move by -20 to +25 and floor at 0: 10 with a draw of -20 gives 0.
    m_room.viewers = std::max(0, m_room.viewers + range(-20, 25));
    ++m_tally.viewers;
    return countFrame(0x1800, 10, "usercount", m_room.viewers, "viewers 0x1800/10");
}

// Always returns exactly one frame.
std::vector<TrafficFrame> TrafficGenerator::next() {
    // Hostile frames are replayed in a fixed rotation, wrapping to the first after the last.
    if (m_hostile && !m_hostileFrames.empty() && chance(15)) {
        const TrafficFrame& frame = m_hostileFrames[m_nextHostile];
        m_nextHostile = (m_nextHostile + 1) % m_hostileFrames.size();
        return {frame};
    }
    // Chat-only mode skips the roll; each call is one chat frame of either kind.
    if (m_chatOnly) return {publicChat(chance(50))};
    // Shares out of 100: 40 first-kind chat, 20 second-kind chat, 15 entries, 10 game gifts, 5
    // broadcast gifts, 4 recreation gifts, and 3 each for follower and viewer counts.
    const int roll = range(1, 100);
    if (roll <= 40) return {publicChat(false)};
    if (roll <= 60) return {publicChat(true)};
    if (roll <= 75) return {entries()};
    if (roll <= 85) return {gameGift()};
    if (roll <= 90) return {broadcastGifts()};
    if (roll <= 94) return {recreationGift()};
    if (roll <= 97) return {followerCount()};
    return {userCount()};
}
