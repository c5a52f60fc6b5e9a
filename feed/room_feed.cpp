#include "feed/room_feed.h"

#include "core/assistant_logic.h"
#include "feed/gui_thread.h"
#include "link/room_service.h"
#include "netpacket/packet_base.h"

#include <QElapsedTimer>

#include <algorithm>

RoomFeed::RoomFeed(QObject* parent) : QObject(parent) {
    m_scope = [] {
        AssistantLogic* logic = AssistantLogic::Instance();
        RoomScope scope;
        int roomId = 0;
        logic->GetRoom(&roomId, &scope.channelId);
        scope.hostUid = logic->GetUid();
        return scope;
    };
    m_gatherTimer.setSingleShot(true);
    m_gatherTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_gatherTimer, &QTimer::timeout, this, &RoomFeed::deliver);
    m_continueTimer.setSingleShot(true);
    connect(&m_continueTimer, &QTimer::timeout, this, &RoomFeed::deliver);
}

RoomFeed::~RoomFeed() {
    // The link thread may be inside _onPacket right now: wait for it, then hear no more. The
    // packets still queued are freed with the queues; a wake-up already posted dies with us.
    disconnect_all();
}

void RoomFeed::ListenTo(RoomService* service) {
    service->packetSignal.connect(this, &RoomFeed::_onPacket);
    service->statusSignal.connect(this, &RoomFeed::_onStatus);
}

void RoomFeed::_onStatus(int status, const std::string&) { PushStatus(status); }

void RoomFeed::PushStatus(int status) { enqueue(Arrival{0, 0, nullptr, status}); }

void RoomFeed::_onPacket(int sid, int cid, netpacket::PacketBase* packet) {
    Push(sid, cid, std::unique_ptr<netpacket::PacketBase>(packet));
}

void RoomFeed::Push(int sid, int cid, std::unique_ptr<netpacket::PacketBase> packet) {
    if (packet) enqueue(Arrival{sid, cid, std::move(packet), 0});
}

void RoomFeed::enqueue(Arrival arrival) {
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_inboxMutex);
        wake = m_inbox.empty();
        m_inbox.push_back(std::move(arrival));
    }
    // Only the packet that finds the inbox empty wakes the GUI thread; that wake-up takes
    // everything there.
    if (wake) PostToGui(this, [this] { onWake(); });
}

int RoomFeed::pendingCount() const {
    std::lock_guard<std::mutex> lock(m_inboxMutex);
    return static_cast<int>(m_inbox.size() + m_ready.size());
}

void RoomFeed::Subscribe(RoomFeedSubscriber* subscriber) {
    if (!subscriber) return;
    if (std::find(m_subscribers.begin(), m_subscribers.end(), subscriber) != m_subscribers.end())
        return;
    m_subscribers.push_back(subscriber);
}

void RoomFeed::Unsubscribe(RoomFeedSubscriber* subscriber) {
    // During a batch the entry is only cleared: the batch walks the list by index.
    std::replace(m_subscribers.begin(), m_subscribers.end(), subscriber,
                 static_cast<RoomFeedSubscriber*>(nullptr));
    if (!m_delivering)
        m_subscribers.erase(std::remove(m_subscribers.begin(), m_subscribers.end(), nullptr),
                            m_subscribers.end());
}

void RoomFeed::onWake() {
    if (m_gatherMs <= 0) {
        deliver();
    } else if (!m_gatherTimer.isActive()) {
        m_gatherTimer.start(m_gatherMs);
    }
}

void RoomFeed::DeliverNow() {
    m_gatherTimer.stop();
    deliver();
}

void RoomFeed::deliver() {
    if (m_delivering) {
        // A callback runs a nested event loop: the running batch goes on, and this delivery
        // follows it.
        m_deferred = true;
        return;
    }
    m_deferred = false;
    const std::size_t taken = m_ready.size();
    std::deque<Arrival> arrived;
    {
        std::lock_guard<std::mutex> lock(m_inboxMutex);
        arrived.swap(m_inbox);
    }
    // Each arrival is read into its event here, once, for every subscriber.
    const RoomScope scope = m_scope ? m_scope() : RoomScope();
    for (Arrival& a : arrived) {
        if (a.packet)
            m_ready.push_back(MakeRoomEvent(
                a.sid, a.cid, std::shared_ptr<const netpacket::PacketBase>(std::move(a.packet)),
                scope, m_lookup));
        else
            m_ready.push_back(MakeLinkEvent(a.status));
    }
    if (m_ready.empty()) return;

    m_delivering = true;
    // The events just made, shown ahead of their batches: a subscriber learns how many of its
    // lines are still to come (a storm of 10,000 is looked at once, cheaply, then drawn in turns).
    const std::size_t present = m_subscribers.size();
    for (std::size_t q = taken; q < m_ready.size(); ++q) {
        const RoomEvent& event = *m_ready[q];
        if (!event.packet) continue;
        for (std::size_t i = 0; i < present; ++i) {
            if (m_subscribers[i]) m_subscribers[i]->onRoomQueued(event);
        }
    }
    QElapsedTimer clock;
    clock.start();
    // Indexes, not iterators: a callback may add subscribers, who wait for the next batch.
    for (std::size_t i = 0; i < present; ++i) {
        if (m_subscribers[i]) m_subscribers[i]->onRoomBatchBegin();
    }
    while (!m_ready.empty()) {
        // Out of the queue before anyone sees it: it lives on only in the subscribers that keep it.
        const RoomEventPtr current = std::move(m_ready.front());
        m_ready.pop_front();
        for (std::size_t i = 0; i < present; ++i) {
            if (m_subscribers[i]) m_subscribers[i]->onRoomEvent(current);
        }
        if (clock.nsecsElapsed() > kBatchBudgetNs) break;
    }
    for (std::size_t i = 0; i < present; ++i) {
        if (m_subscribers[i]) m_subscribers[i]->onRoomBatchEnd();
    }
    m_delivering = false;
    Unsubscribe(nullptr);  // drops the entries removed during the batch
    // What did not fit into this batch follows as soon as the event loop has had its turn.
    if (!m_ready.empty() || m_deferred) m_continueTimer.start(0);
}
