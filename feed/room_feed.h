#pragma once
// RoomFeed: the room's packets and link state changes on their way from the link thread to the
// GUI thread, read there once into room events (feed/room_event.h).
//
// The link thread hands every decoded packet to Push and every status to PushStatus (or through
// the room service's signals); the feed owns a packet from then on. Both go into one inbox and,
// only when the inbox was empty, one wake-up is posted to the GUI thread. There the feed takes
// them from the inbox and makes each into its one immutable event (a gift checked against the
// room's scope and looked up in the catalogue once, for every consumer); after a short gather
// (lines that trickle in are drawn together) it hands the events out in arrival order to every
// subscriber, in batches: onRoomBatchBegin, then onRoomEvent for each, then onRoomBatchEnd.
// Before that, as the events are made, every subscriber gets a look at each of them
// (onRoomQueued): a view that knows what is coming can leave out the lines its 500-line clear
// would remove before they are ever painted. A batch gives the GUI thread back after a time
// budget; the rest follows once the event loop has had its turn. An event is shared and const: a
// subscriber may keep it as long as it likes.
//
// Subscribe and Unsubscribe run on the GUI thread, also from inside a callback: a subscriber added
// during a batch starts with the next batch; one removed is never called again, not even for the
// end of the current batch. Destroying the feed frees every packet still queued.

#include "core/sigslot.h"
#include "feed/room_event.h"

#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class RoomService;
namespace netpacket {
class PacketBase;
}

class RoomFeedSubscriber {
public:
    virtual ~RoomFeedSubscriber() = default;
    /// GUI thread.
    virtual void onRoomBatchBegin() {}
    /// GUI thread: `event` is queued and will be handed out (onRoomEvent) in a later batch, in
    /// this order.
    virtual void onRoomQueued(const RoomEvent& event) { (void)event; }
    /// GUI thread: a packet's event or the link's state change (LinkChange), in arrival order.
    virtual void onRoomEvent(const RoomEventPtr& event) = 0;
    /// GUI thread.
    virtual void onRoomBatchEnd() {}
};

class RoomFeed : public QObject, public sigslot::has_slots {
    Q_OBJECT
public:
    // Lines that trickle in are gathered for this long: one layout and one repaint per frame
    // rather than per message, and no one sees a 15 ms delay.
    static constexpr int kGatherMs = 15;
    // A batch hands the GUI thread back after this long, so a burst never freezes the windows.
    static constexpr qint64 kBatchBudgetNs = 6'000'000;

    // Lives on the GUI thread.
    explicit RoomFeed(QObject* parent = nullptr);
    ~RoomFeed() override;

    // Takes the room service's packets and status changes from now on (its signals, on the link
    // thread).
    void ListenTo(RoomService* service);

    /// Any thread (the link thread in the program). Takes ownership; null is ignored.
    void Push(int sid, int cid, std::unique_ptr<netpacket::PacketBase> packet);
    /// Any thread (the link thread in the program).
    void PushStatus(int status);
    /// Runs on the link thread: the room service's packet signal.
    void _onPacket(int sid, int cid, netpacket::PacketBase* packet);
    /// Runs on the link thread: the room service's status signal.
    void _onStatus(int status, const std::string& name);

    // GUI thread.
    void Subscribe(RoomFeedSubscriber* subscriber);
    void Unsubscribe(RoomFeedSubscriber* subscriber);
    // Hands out one batch now, without the gather (tests and the benchmark).
    void DeliverNow();
    // Packets not yet handed out. GUI thread.
    int pendingCount() const;
    void setGatherMs(int ms) { m_gatherMs = ms; }
    // What gifts are checked against, asked for as each event is made (GUI thread); by default
    // the joined room and host that AssistantLogic holds.
    void setScope(std::function<RoomScope()> scope) { m_scope = std::move(scope); }
    // The gift catalogue; without one every sale id is unknown.
    void setGiftLookup(GiftLookup lookup) { m_lookup = std::move(lookup); }
    bool hasGiftLookup() const { return static_cast<bool>(m_lookup); }

private:
    struct Arrival {
        int sid;
        int cid;
        std::unique_ptr<netpacket::PacketBase> packet;  // null: a status change
        int status;
    };

    void enqueue(Arrival arrival);
    void onWake();
    void deliver();

    mutable std::mutex m_inboxMutex;
    std::deque<Arrival> m_inbox;  // filled on the link thread, emptied on the GUI thread

    // GUI thread only.
    std::deque<RoomEventPtr> m_ready;                // taken from the inbox, not yet handed out
    std::vector<RoomFeedSubscriber*> m_subscribers;  // null: removed during a batch
    bool m_delivering = false;
    bool m_deferred = false;  // a delivery was asked for while a batch was running
    int m_gatherMs = kGatherMs;
    QTimer m_gatherTimer;
    QTimer m_continueTimer;
    std::function<RoomScope()> m_scope;
    GiftLookup m_lookup;
};
