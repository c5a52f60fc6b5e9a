// Typed room events: each chat message, entry and gift for the joined host as one record, with
// the catalogue's name and price; follower and viewer counts; link states in order with traffic.
#include "core/assistant_logic.h"
#include "feed/room_events.h"
#include "link/frame_ids.h"
#include "netpacket/packet_enter_info.h"
#include "netpacket/packet_gift.h"
#include "netpacket/packet_public_chat.h"
#include "netpacket/packet_replies.h"

#include <QtTest>

#include <memory>
#include <string>
#include <vector>

namespace {

// Only sale id 77 is known; every other id gets an empty CatalogueGift.
CatalogueGift Lookup(int saleId) {
    if (saleId != 77) return {};
    return CatalogueGift{77, "火箭", 500, 0};
}

// Builds a game gift of three of sale id 77 from "fan", addressed by subCid and toId.
std::unique_ptr<netpacket::PacketBase> Gift(int subCid, int toId) {
    auto g = std::make_unique<netpacket::packetGameGift>();
    g->fromNick = "fan";
    g->saleId = 77;
    g->num = 3;
    g->subCid = subCid;
    g->toId = toId;
    return g;
}

}  // namespace

class TestRoomEvents : public QObject {
    Q_OBJECT

private slots:
    // The cases treat channel 2000 and uid 3000 set here as the joined channel and host. The
    // settings live in the AssistantLogic singleton, so they hold for every slot.
    void initTestCase() {
        AssistantLogic::Instance()->SetRoom(1000, 2000);
        AssistantLogic::Instance()->SetUid(3000);
    }

    void giftsForTheJoinedHostOnly() {
        struct Case {
            const char* name;
            int subCid;
            int toId;
            bool told;
        };
        // A gift is told only when both subCid and toId match; changing either one by 1 drops it.
        const Case cases[] = {
            {"joined channel, host", 2000, 3000, true},
            {"other channel", 2001, 3000, false},
            {"other receiver", 2000, 3001, false},
        };
        for (const Case& c : cases) {
            // A fresh feed for each case, so no earlier gift can be counted.
            RoomFeed feed;
            RoomEvents events(&feed, Lookup);
            std::vector<RoomGift> gifts;
            // The receiver lives on this thread, so the lambda runs inside DeliverNow and gifts is
            // filled by the time that returns.
            connect(&events, &RoomEvents::gift, this,
                    [&](const RoomGift& g) { gifts.push_back(g); });
            feed.Push(0xA038, 4, Gift(c.subCid, c.toId));
            feed.DeliverNow();
            QVERIFY2(int(gifts.size()) == (c.told ? 1 : 0), c.name);
            if (!c.told) continue;
            QCOMPARE(gifts[0].fromNick, std::string("fan"));
            // Name and price come from Lookup for sale id 77; fromNick and num come from the
            // packet.
            QCOMPARE(gifts[0].giftName, std::string("火箭"));
            QCOMPARE(gifts[0].unitPrice, 500);
            QCOMPARE(gifts[0].num, 3);
        }
    }

    // One record per chat message and per entering viewer, read from the packet's lists even
    // when they are out of step; counts and link states in arrival order.
    void recordsInArrivalOrder() {
        RoomFeed feed;
        RoomEvents events(&feed, Lookup);
        std::vector<std::string> seen;
        connect(&events, &RoomEvents::chatLine, this, [&](const ChatLine& l) {
            seen.push_back("chat " + l.message.nickname + ":" + l.message.content + " " +
                           l.vipLabel);
        });
        connect(&events, &RoomEvents::entry, this, [&](const RoomEntry& e) {
            seen.push_back("entry " + e.name + " " + std::to_string(e.wealthLevel));
        });
        connect(&events, &RoomEvents::followerCount, this,
                [&](int n) { seen.push_back("followers " + std::to_string(n)); });
        connect(&events, &RoomEvents::viewerCount, this,
                [&](int n) { seen.push_back("viewers " + std::to_string(n)); });
        connect(&events, &RoomEvents::linkState, this,
                [&](int s) { seen.push_back("link " + std::to_string(s)); });

        // Statuses come out among the packets in push order: kLinkJoined shows as link 5 and
        // kLinkLost as link 2.
        feed.PushStatus(kLinkJoined);
        auto chat = std::make_unique<netpacket::PacketPublicChat>();
        chat->contents = {"hi", "yo"};
        // The second message gets an empty nickname instead of being dropped, giving "chat :yo
        // game".
        chat->nicknames = {"a"};  // shorter than contents
        chat->vipLabel = "game";
        feed.Push(0x0203, 0x8011, std::move(chat));
        auto entry = std::make_unique<netpacket::PacketEnterInfo>();
        entry->names = {"v1", "v2"};
        // v2 has no wealth level and reports 0.
        entry->wealthLevels = {7};
        feed.Push(0x0200, 0x8010, std::move(entry));
        auto follow = std::make_unique<netpacket::PacketFollowInfo>();
        follow->followerCount = 12;
        feed.Push(0xA002, 3, std::move(follow));
        auto viewers = std::make_unique<netpacket::PacketUserCountRep>();
        viewers->userCount = 40;
        feed.Push(0x1800, 10, std::move(viewers));
        // A login reply yields no record here, so nothing appears between viewers 40 and link 2.
        feed.Push(0x1800, 23, std::make_unique<netpacket::PacketLiveInfo>());  // the login's
        feed.PushStatus(kLinkLost);
        feed.DeliverNow();

        QCOMPARE(seen, (std::vector<std::string>{"link 5", "chat a:hi game", "chat :yo game",
                                                 "entry v1 7", "entry v2 0", "followers 12",
                                                 "viewers 40", "link 2"}));
    }

    // A session ends once: a second join without a logout closes the first, and an end without
    // a session (logout from the login window, the program quitting later) tells nothing.
    void sessionsStartAndEndOnce() {
        RoomFeed feed;
        RoomEvents events(&feed, Lookup);
        std::vector<std::string> seen;
        connect(&events, &RoomEvents::sessionStarted, this,
                [&](const RoomSession& s) { seen.push_back("start " + std::to_string(s.roomId)); });
        connect(&events, &RoomEvents::sessionEnded, this, [&] { seen.push_back("end"); });
        connect(&events, &RoomEvents::gap, this,
                [&](int n) { seen.push_back("gap " + std::to_string(n)); });

        // No session is open, so this end tells nothing.
        events.TellSessionEnded();
        RoomSession first;
        first.roomId = 1;
        events.TellSessionStarted(first);
        events.TellGap(4);
        RoomSession second;
        second.roomId = 2;
        // Starting while a session is open first ends the old one, so "end" comes before "start
        // 2".
        events.TellSessionStarted(second);
        events.TellSessionEnded();
        // The session is already closed, so this second end tells nothing.
        events.TellSessionEnded();
        QVERIFY(!events.inSession());
        QCOMPARE(seen, (std::vector<std::string>{"start 1", "gap 4", "end", "start 2", "end"}));
    }
};

QTEST_GUILESS_MAIN(TestRoomEvents)
#include "tst_room_events.moc"
