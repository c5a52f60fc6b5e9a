// Room events: each golden frame read into the one typed event every consumer gets (a gift
// checked against the joined channel and host and looked up in the catalogue once, unknown sale
// ids included); events a consumer keeps outlive their batch and the feed (run under ASan too).
#include "feed/room_feed.h"
#include "link/frame_ids.h"
#include "link/msgpack_body.h"
#include "link/room_frames.h"

#include <QFile>
#include <QtTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Reads tests/netpacket/golden/<name>.hex under the QX_SOURCE_DIR environment variable and turns
// its hex text into bytes. A file that cannot be opened gives an empty body.
QByteArray GoldenBody(const char* name) {
    QFile file(qEnvironmentVariable("QX_SOURCE_DIR") + QStringLiteral("/tests/netpacket/golden/") +
               QLatin1String(name) + QStringLiteral(".hex"));
    return file.open(QIODevice::ReadOnly) ? QByteArray::fromHex(file.readAll()) : QByteArray();
}

// The catalogue knows one sale id.
CatalogueGift Catalogue(int saleId) {
    // Any other sale id gets a default CatalogueGift, which the gift cases below read as not in
    // the catalogue, with no name and price 0.
    if (saleId == 300) return CatalogueGift{300, "Heart", 10, 0};
    return CatalogueGift();
}

// The events of one golden frame, as the feed makes them.
std::vector<RoomEventPtr> EventsOf(const char* golden, int sid, int cid, const RoomScope& scope) {
    // Decodes the frame the way the link does: unpack the msgpack body, split it into packets by
    // sid and cid, then turn each packet into one event under the given scope and catalogue.
    const QByteArray body = GoldenBody(golden);
    msgpack::object_handle handle = talk::UnpackBody(body.constData(), std::size_t(body.size()));
    talk::net::PacketList packets;
    talk::net::DecodeRoomFrame(sid, cid, handle.get(), packets);
    std::vector<RoomEventPtr> events;
    for (auto& packet : packets)
        events.push_back(MakeRoomEvent(sid, cid, std::move(packet), scope, Catalogue));
    return events;
}

}  // namespace

class TestRoomEvent : public QObject {
    Q_OBJECT

private slots:
    void framesBecomeOneTypedEvent() {
        // The cases below change one part of this scope at a time, channel or host, to show that
        // both must match for forHost.
        const RoomScope room{2, 10001};  // the golden game gift's channel and receiver
        struct Case {
            const char* name;
            const char* golden;
            int sid;
            int cid;
            RoomScope scope;
            // Number of events the frame must yield.
            std::size_t events;
            std::function<bool(const RoomEvent&)> check;  // on the first event
        };
        const Case cases[] = {
            {"chat: every message with its fields", "chat_text_sender_time", 0x0203, 0x8011, room,
             1,
             [](const RoomEvent& e) {
                 const ChatEvent* c = e.as<ChatEvent>();
                 return c && c->messages.size() == 1 && c->messages[0].nickname == "Ann[S1]" &&
                        c->messages[0].content == "hi" && c->messages[0].vipChatType == 2 &&
                        c->messages[0].timeText == "[07:08:09]" && e.isRoomTraffic();
             }},
            {"gift to the host: catalogue name, price and value", "game_gift_with_data", 0xA038, 4,
             room, 1,
             [](const RoomEvent& e) {
                 const GiftEvent* g = e.as<GiftEvent>();
                 // Value is the unit price times the count: 10 × 5 = 50.
                 return g && g->forHost && g->inCatalogue && g->giftName == "Heart" &&
                        g->unitPrice == 10 && g->num == 5 && g->value == 50 && g->saleId == 300 &&
                        g->fromNick == "A" && g->combo == 2;
             }},
            {"gift to another host", "game_gift_with_data", 0xA038, 4, RoomScope{2, 777}, 1,
             [](const RoomEvent& e) {
                 const GiftEvent* g = e.as<GiftEvent>();
                 // The receiver differs from the scope's host, so forHost is false, yet the
                 // catalogue name and value are still filled in.
                 return g && !g->forHost && g->giftName == "Heart" && g->value == 50;
             }},
            {"gift on another channel", "game_gift_with_data", 0xA038, 4, RoomScope{3, 10001}, 1,
             [](const RoomEvent& e) {
                 const GiftEvent* g = e.as<GiftEvent>();
                 // The same host id on channel 3 instead of 2 is enough to clear forHost.
                 return g && !g->forHost;
             }},
            {"recreation gift of an unknown sale id: no name, no price", "recreation_gift", 0xA001,
             4, RoomScope{0, 0}, 1,
             [](const RoomEvent& e) {
                 const GiftEvent* g = e.as<GiftEvent>();
                 // The scope is empty here, yet this gift still counts for the host. Its sale id
                 // is unknown to Catalogue, so the name is empty and price and value stay 0, while
                 // num is still read.
                 return g && g->forHost && !g->inCatalogue && g->giftName.empty() &&
                        g->unitPrice == 0 && g->value == 0 && g->num == 3;
             }},
            {"gift list: one event per gift, unknown ids", "gift_list", 0xA0C7, 1, room, 2,
             [](const RoomEvent& e) {
                 const GiftEvent* g = e.as<GiftEvent>();
                 // The list frame yields two events; the first carries sale id 1, which Catalogue
                 // does not know.
                 return g && g->saleId == 1 && !g->inCatalogue && !g->forHost;
             }},
            {"entries: one per viewer, missing fields empty", "enter_info", 0x0200, 0x8010, room, 1,
             [](const RoomEvent& e) {
                 const EntryEvent* en = e.as<EntryEvent>();
                 // The second viewer's entry lacks motive and guard level, which come out as empty
                 // and 0 instead of spoiling the event.
                 return en && en->entries.size() == 2 && en->entries[0].motive == "m" &&
                        en->entries[0].wealthLevel == 5 && en->entries[1].name == "v2" &&
                        en->entries[1].motive.empty() && en->entries[1].guardLevel == 0;
             }},
            {"follower count", "follow_info_low_bits", 0xA002, 3, room, 1,
             [](const RoomEvent& e) {
                 const FollowerCountEvent* f = e.as<FollowerCountEvent>();
                 return f && f->count == 5 && e.isRoomTraffic();
             }},
            {"viewer count", "user_count_negative", 0x1800, 10, room, 1,
             [](const RoomEvent& e) {
                 const ViewerCountEvent* v = e.as<ViewerCountEvent>();
                 // The frame named for a negative count yields a count of 0.
                 return v && v->count == 0 && e.isRoomTraffic();
             }},
            {"join reply: the login's", "join_channel", 0x0200, 1, room, 1,
             [](const RoomEvent& e) {
                 const JoinReply* j = e.as<JoinReply>();
                 // Join, live-state and user-info replies are typed but flagged as not room
                 // traffic, unlike chat and the counts.
                 return j && j->needPassword == 1 && j->userCount == 120 && !e.isRoomTraffic();
             }},
            {"live state: the login's", "live_second_user_live", 0x1800, 23, room, 1,
             [](const RoomEvent& e) {
                 const LiveStateReply* l = e.as<LiveStateReply>();
                 return l && l->isAlive == 1 && l->roomId == 22 && l->channelId == 33 &&
                        l->roomName == "Room" && !e.isRoomTraffic();
             }},
            {"user information: the login's", "user_info", 0x1800, 13, room, 1,
             [](const RoomEvent& e) {
                 const UserInfoReply* u = e.as<UserInfoReply>();
                 return u && u->uid == 10001 && u->cuteid == 88 && u->sign == "hello" &&
                        !e.isRoomTraffic();
             }},
        };
        for (const Case& c : cases) {
            const std::vector<RoomEventPtr> events = EventsOf(c.golden, c.sid, c.cid, c.scope);
            // QVERIFY2 returns from the slot on failure, so front() below runs only when the
            // expected count, at least 1 in every case, came out.
            QVERIFY2(events.size() == c.events, c.name);
            QVERIFY2(c.check(*events.front()), c.name);
            // The event keeps the sid and cid it was made from.
            QVERIFY2(events.front()->sid == c.sid && events.front()->cid == c.cid, c.name);
        }
    }

    // A packet whose class does not go with its kind is read as nobody's, never misread.
    void mismatchedPacketIsNobodys() {
        // A bare PacketBase tagged as a game gift is not the gift class, so the event falls back
        // to OtherPacket instead of a GiftEvent.
        auto packet = std::make_shared<const netpacket::PacketBase>(netpacket::kGameGift);
        const RoomEventPtr e = MakeRoomEvent(1, 2, packet, RoomScope{}, Catalogue);
        QVERIFY(e->as<OtherPacket>());
        // No packet gives no event.
        QVERIFY(!MakeRoomEvent(1, 2, nullptr, RoomScope{}, Catalogue));
        // Link status events are made without a packet and carry the status code.
        QCOMPARE(MakeLinkEvent(kLinkLost)->as<LinkChange>()->status, int(kLinkLost));
    }

    // A consumer keeps the events it is handed (a resume ring, a queue, a combo being merged):
    // they stay whole after their batch, after later batches and after the feed is gone, and
    // every subscriber was handed the same object.
    void keptEventsOutliveBatchAndFeed() {
        // Holds shared pointers to every event it is handed, past the end of each batch.
        struct Keeper : RoomFeedSubscriber {
            std::vector<RoomEventPtr> kept;
            void onRoomEvent(const RoomEventPtr& e) override { kept.push_back(e); }
        };
        // Declared outside the block, so both subscribers outlive the feed destroyed at its
        // closing brace.
        Keeper first, second;
        {
            RoomFeed feed;
            feed.setScope([] { return RoomScope{2, 10001}; });
            feed.setGiftLookup(Catalogue);
            feed.Subscribe(&first);
            feed.Subscribe(&second);
            for (const char* golden : {"game_gift_with_data", "chat_text_sender_time"}) {
                // Picks the frame's sid and cid by the first letter of its golden name.
                const bool gift = golden[0] == 'g';
                const QByteArray body = GoldenBody(golden);
                msgpack::object_handle handle =
                    talk::UnpackBody(body.constData(), std::size_t(body.size()));
                talk::net::PacketList packets;
                talk::net::DecodeRoomFrame(gift ? 0xA038 : 0x0203, gift ? 4 : 0x8011, handle.get(),
                                           packets);
                for (auto& p : packets) feed.Push(gift ? 0xA038 : 0x0203, 0, std::move(p));
                // A status after each frame's packets makes the kept order gift, status, chat,
                // status.
                feed.PushStatus(kLinkJoined);
                feed.DeliverNow();  // one batch each
            }
        }
        // Four events: one gift, one chat and two statuses.
        QCOMPARE(first.kept.size(), std::size_t(4));
        for (std::size_t i = 0; i < first.kept.size(); ++i)
            QVERIFY(first.kept[i] == second.kept[i]);
        const GiftEvent* gift = first.kept[0]->as<GiftEvent>();
        QVERIFY(gift && gift->forHost && gift->giftName == "Heart" && gift->value == 50);
        // The event still owns its decoded packet after the feed is gone.
        QCOMPARE(first.kept[0]->packet->GetType(), int(netpacket::kGameGift));
        QCOMPARE(first.kept[1]->as<LinkChange>()->status, int(kLinkJoined));
        const ChatEvent* chat = first.kept[2]->as<ChatEvent>();
        QVERIFY(chat && chat->messages.at(0).content == "hi");
        // The last holder frees it, once (ASan sees a second free or a leak).
        first.kept.clear();
        // With first's references dropped and the feed gone, second holds the only reference, so
        // clearing it frees the event.
        QCOMPARE(second.kept[0].use_count(), 1L);
        second.kept.clear();
    }
};

QTEST_GUILESS_MAIN(TestRoomEvent)
#include "tst_room_event.moc"
