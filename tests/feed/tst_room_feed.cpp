// The room feed: arrival order across kinds, statuses and batches; one wake-up per empty inbox;
// every packet freed exactly once, whoever subscribes or leaves during a batch, also when the feed
// goes with packets still queued; the routing of kinds between the login flow and the overlay.
#include "feed/packet_routes.h"
#include "feed/room_feed.h"
#include "link/frame_ids.h"
#include "netpacket/packet_base.h"

#include <QtTest>

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// A packet that counts how many exist, so a leak or a second free shows (ASan sees the latter).
std::atomic<int> g_alive{0};

class CountedPacket : public netpacket::PacketBase {
public:
    CountedPacket(int kind, int tag) : PacketBase(kind), tag(tag) { ++g_alive; }
    ~CountedPacket() override { --g_alive; }
    const int tag;
};

std::unique_ptr<netpacket::PacketBase> Packet(int kind, int tag) {
    return std::make_unique<CountedPacket>(kind, tag);
}

int TagOf(const RoomEvent& e) { return static_cast<const CountedPacket*>(e.packet.get())->tag; }

// Writes down what it is handed: "b" batch begin, "e" batch end, "p<tag>" a packet, "s<code>" a
// status; and runs an optional action on each packet.
struct Recorder : RoomFeedSubscriber {
    std::vector<std::string> seen;
    std::set<int> packets;            // tags
    const RoomEvent* last = nullptr;  // not kept: valid during its batch only
    std::function<void(const RoomEvent&)> onPacket;

    void onRoomBatchBegin() override { seen.push_back("b"); }
    void onRoomEvent(const RoomEventPtr& e) override {
        if (const LinkChange* change = e->as<LinkChange>()) {
            seen.push_back("s" + std::to_string(change->status));
            return;
        }
        QVERIFY(packets.insert(TagOf(*e)).second);  // never the same packet twice
        last = e.get();
        seen.push_back("p" + std::to_string(TagOf(*e)));
        if (onPacket) onPacket(*e);
    }
    void onRoomBatchEnd() override { seen.push_back("e"); }

    std::vector<std::string> itemsOnly() const {
        std::vector<std::string> items;
        for (const std::string& s : seen)
            if (s != "b" && s != "e") items.push_back(s);
        return items;
    }
};

void Drain(RoomFeed& feed) {
    while (feed.pendingCount() > 0) feed.DeliverNow();
}

}  // namespace

class TestRoomFeed : public QObject {
    Q_OBJECT

private slots:
    void init() { QCOMPARE(g_alive.load(), 0); }
    void cleanup() { QCOMPARE(g_alive.load(), 0); }

    // Chat, gift, entry, follower count and statuses pushed from the link side come out in the
    // order they went in, within a batch and from one batch to the next, through the event loop.
    void arrivalOrderAcrossKindsAndBatches() {
        RoomFeed feed;
        feed.setGatherMs(0);
        Recorder r;
        feed.Subscribe(&r);
        std::thread link([&] {
            feed.PushStatus(kLinkConnected);
            feed.Push(0x0203, 0x8011, Packet(netpacket::kPublicChat, 1));
            feed.Push(0xA038, 4, Packet(netpacket::kGameGift, 2));
            feed.PushStatus(kLinkJoined);
            feed.Push(0x0200, 0x8010, Packet(netpacket::kEnterInfo, 3));
        });
        link.join();
        QTRY_COMPARE(feed.pendingCount(), 0);
        QCOMPARE(r.seen, (std::vector<std::string>{"b", "s0", "p1", "p2", "s5", "p3", "e"}));

        // A second batch follows the first.
        feed.Push(0xA002, 3, Packet(netpacket::kFollowInfo, 4));
        feed.Push(0x0203, 0x8011, Packet(netpacket::kPublicChat, 5));
        QTRY_COMPARE(feed.pendingCount(), 0);
        QCOMPARE(r.itemsOnly(),
                 (std::vector<std::string>{"s0", "p1", "p2", "s5", "p3", "p4", "p5"}));
        QCOMPARE(std::count(r.seen.begin(), r.seen.end(), "b"), 2);
        QCOMPARE(r.seen.back(), std::string("e"));
    }

    // What the GUI thread takes from the inbox is shown to every subscriber once, in order,
    // before the first of it is handed out, even when the handing out takes several batches;
    // statuses are not shown ahead.
    void queuedPacketsAreShownAheadOfTheirBatches() {
        struct Ahead : Recorder {
            std::vector<int> queued;
            int queuedAtFirstPacket = -1;
            void onRoomQueued(const RoomEvent& e) override { queued.push_back(TagOf(e)); }
        } r;
        r.onPacket = [&r](const RoomEvent&) {
            if (r.queuedAtFirstPacket < 0) r.queuedAtFirstPacket = int(r.queued.size());
            std::this_thread::sleep_for(std::chrono::microseconds(20));  // several batches
        };
        RoomFeed feed;
        Recorder plain;  // a subscriber that does not look ahead is handed everything all the same
        feed.Subscribe(&r);
        feed.Subscribe(&plain);
        const int count = 1500;
        feed.PushStatus(kLinkConnected);
        for (int i = 0; i < count; ++i)
            feed.Push(0x0203, 0x8011, Packet(netpacket::kPublicChat, i));
        Drain(feed);
        std::vector<int> inOrder(count);
        for (int i = 0; i < count; ++i) inOrder[i] = i;
        QCOMPARE(r.queued, inOrder);
        QCOMPARE(r.queuedAtFirstPacket, count);
        QVERIFY(std::count(r.seen.begin(), r.seen.end(), "b") > 1);
        QCOMPARE(int(plain.packets.size()), count);
    }

    // Only the push that finds the inbox empty posts a wake-up to the GUI thread.
    void oneWakeUpPerEmptyInbox() {
        struct WakeCounter : QObject {
            int wakes = 0;
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::MetaCall) ++wakes;
                return false;
            }
        } counter;
        RoomFeed feed;
        feed.setGatherMs(0);
        feed.installEventFilter(&counter);
        Recorder r;
        feed.Subscribe(&r);
        std::thread link([&] {
            for (int i = 0; i < 100; ++i)
                feed.Push(0x0203, 0x8011, Packet(netpacket::kPublicChat, i));
            feed.PushStatus(kLinkLost);
        });
        link.join();
        QCoreApplication::processEvents();
        QCOMPARE(counter.wakes, 1);
        Drain(feed);  // in case the batch budget split the hand-out
        QCOMPARE(int(r.packets.size()), 100);
        QCOMPARE(r.itemsOnly().back(), std::string("s2"));
        feed.Push(0x0203, 0x8011, Packet(netpacket::kPublicChat, 100));
        feed.Push(0x0203, 0x8011, Packet(netpacket::kPublicChat, 101));
        QCoreApplication::processEvents();
        QCOMPARE(counter.wakes, 2);
        Drain(feed);
        QCOMPARE(int(r.packets.size()), 102);
    }

    // Many packets from another thread while the GUI thread hands them out: none lost, none
    // repeated, order kept.
    void concurrentPushesKeepOrder() {
        RoomFeed feed;
        feed.setGatherMs(0);
        Recorder r;
        feed.Subscribe(&r);
        const int count = 5000;
        std::thread link([&] {
            for (int i = 0; i < count; ++i)
                feed.Push(0x0203, 0x8011, Packet(netpacket::kPublicChat, i));
        });
        QTRY_VERIFY(int(r.packets.size()) == count);
        link.join();
        const std::vector<std::string> items = r.itemsOnly();
        for (int i = 0; i < count; ++i) QCOMPARE(items[std::size_t(i)], "p" + std::to_string(i));
    }

    // Every subscriber reads the same event object; each is freed once, after the last reader,
    // whatever the subscribers do during a batch.
    void freedOnceWhateverSubscribersDo() {
        struct Case {
            const char* name;
            // Run from within the first subscriber's onRoomEvent on packet `tag` 2.
            std::function<void(RoomFeed&, Recorder& first, Recorder& second, Recorder& late)> act;
            std::vector<std::string> secondSees;
            std::vector<std::string> lateSees;
        };
        const Case cases[] = {
            {"nobody changes",
             [](RoomFeed&, Recorder&, Recorder&, Recorder&) {},
             {"p1", "p2", "p3", "p4"},
             {}},
            {"one added during a batch starts with the next one",
             [](RoomFeed& f, Recorder&, Recorder&, Recorder& late) { f.Subscribe(&late); },
             {"p1", "p2", "p3", "p4"},
             {"p4"}},
            {"one removed during a batch hears nothing more",
             [](RoomFeed& f, Recorder&, Recorder& second, Recorder&) { f.Unsubscribe(&second); },
             {"p1", "p2"},
             {}},
            {"the subscriber removes itself",
             [](RoomFeed& f, Recorder& first, Recorder&, Recorder&) { f.Unsubscribe(&first); },
             {"p1", "p2", "p3", "p4"},
             {}},
            {"removed and added again waits for the next batch",
             [](RoomFeed& f, Recorder&, Recorder& second, Recorder&) {
                 f.Unsubscribe(&second);
                 f.Subscribe(&second);
             },
             {"p1", "p2", "p4"},
             {}},
        };
        for (const Case& c : cases) {
            RoomFeed feed;
            Recorder first, second, late;
            first.onPacket = [&](const RoomEvent& e) {
                if (TagOf(e) == 2) c.act(feed, first, second, late);
                // The other subscriber (called first) read the very object this one reads.
                if (TagOf(e) == 1) QVERIFY2(second.last == &e, c.name);
            };
            feed.Subscribe(&second);
            feed.Subscribe(&first);
            for (int tag = 1; tag <= 3; ++tag)
                feed.Push(0x0203, 0x8011, Packet(netpacket::kPublicChat, tag));
            feed.DeliverNow();
            QCOMPARE(g_alive.load(), 0);  // each freed once its batch is over
            feed.Push(0x0203, 0x8011, Packet(netpacket::kPublicChat, 4));
            feed.DeliverNow();
            QVERIFY2(second.itemsOnly() == c.secondSees, c.name);
            QVERIFY2(late.itemsOnly() == c.lateSees, c.name);
            // Batch brackets stay balanced for everyone who took part.
            for (const Recorder* r : {&first, &second, &late}) {
                QVERIFY2(std::count(r->seen.begin(), r->seen.end(), "b") >=
                             std::count(r->seen.begin(), r->seen.end(), "e"),
                         c.name);
            }
            QCOMPARE(g_alive.load(), 0);
        }
    }

    // A feed that goes while packets wait (in the inbox, with its wake-up posted, and left over
    // from a batch) frees them all; the wake-up dies with it.
    void destroyedWithPacketsQueued() {
        {
            RoomFeed feed;
            Recorder r;
            feed.Subscribe(&r);
            for (int tag = 0; tag < 10; ++tag)
                feed.Push(0x0203, 0x8011, Packet(netpacket::kPublicChat, tag));
            QCOMPARE(g_alive.load(), 10);
        }
        QCOMPARE(g_alive.load(), 0);
        QCoreApplication::processEvents();  // the posted wake-up finds no feed

        // Unsubscribed before the feed goes: nothing is handed to it afterwards.
        auto feed = std::make_unique<RoomFeed>();
        {
            Recorder gone;
            feed->Subscribe(&gone);
            feed->Unsubscribe(&gone);
        }
        feed->Push(0x0203, 0x8011, Packet(netpacket::kPublicChat, 1));
        Drain(*feed);
        feed.reset();
        QCOMPARE(g_alive.load(), 0);
    }

    // The one place that says which consumer takes which kind.
    void routes() {
        struct Case {
            int kind;
            PacketRoute route;
        };
        const Case cases[] = {
            {netpacket::kPublicChat, PacketRoute::Room},
            {netpacket::kRecreationGift, PacketRoute::Room},
            {netpacket::kGameGift, PacketRoute::Room},
            {netpacket::kUserCountRep, PacketRoute::Room},
            {netpacket::kEnterInfo, PacketRoute::Room},
            {netpacket::kFollowInfo, PacketRoute::Room},
            {netpacket::kFriendGift, PacketRoute::Login},
            {netpacket::kLiveInfo, PacketRoute::Login},
            {netpacket::kJoinChannelRsp, PacketRoute::Login},
            {netpacket::kUserInfoRsp, PacketRoute::Login},
            {2, PacketRoute::Login},
            {99, PacketRoute::Login},
        };
        for (const Case& c : cases) {
            QVERIFY2(RouteOf(c.kind) == c.route, qPrintable(QString::number(c.kind)));
            QCOMPARE(IsRoomTraffic(c.kind), c.route == PacketRoute::Room);
        }
    }
};

QTEST_GUILESS_MAIN(TestRoomFeed)
#include "tst_room_feed.moc"
