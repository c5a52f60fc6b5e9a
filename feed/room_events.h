#pragma once
// The feed's events as Qt signals, for consumers that take one kind at a time (history, pages,
// meters), with what the login flow tells: the session's start and end, the link's health (a
// LinkState), its gaps and the host's return. These last three reach every consumer (overlay,
// history, page, qxroom) by this one route; no consumer listens to the flow for them. A gift is
// only told when it went to the joined channel's host.

#include "feed/link_state.h"
#include "feed/room_feed.h"

#include <QObject>

#include <string>

// A chat message with its packet's VIP label.
struct ChatLine {
    ChatMessage message;
    std::string vipLabel;  // the packet's, shared by its messages
};

// A gift to the joined channel's host.
struct RoomGift {
    std::string fromNick;
    std::string giftName;  // the catalogue's; empty for a sale id it does not know
    int saleId = 0;
    int unitPrice = 0;  // the catalogue's
    int bagValue = 0;   // the catalogue's gold-ingot bag value
    int num = 0;
};

class RoomEvents : public QObject, public RoomFeedSubscriber {
    Q_OBJECT
public:
    // Subscribes to the feed for its lifetime; gifts are looked up with `lookup`, which becomes
    // the feed's catalogue when the feed has none yet.
    RoomEvents(RoomFeed* feed, GiftLookup lookup, QObject* parent = nullptr);
    ~RoomEvents() override;

    /// GUI thread.
    void onRoomEvent(const RoomEventPtr& event) override;

    // What the login flow knows and the feed does not; the login window tells it, on the GUI
    // thread, in order with the feed's batches.
    void TellSessionStarted(const RoomSession& session);
    void TellSessionEnded();
    void TellLinkState(int state, int attempt, int retryMs) {
        emit linkStateChanged(state, attempt, retryMs);
    }
    void TellGap(int seconds) { emit gap(seconds); }
    void TellBackOnAir() { emit backOnAir(); }
    bool inSession() const { return m_inSession; }

signals:
    void chatLine(const ChatLine& line);
    void gift(const RoomGift& gift);
    void entry(const RoomEntry& entry);
    void followerCount(int count);
    void viewerCount(int count);
    void linkState(int status);  // the link's own status code (a LinkStatus), from the feed
    // The link's health changed: a LinkState, the attempt number and the wait before the next try.
    void linkStateChanged(int state, int attempt, int retryMs);
    void sessionStarted(const RoomSession& session);
    void sessionEnded();
    void gap(int seconds);  // after a rejoin: how long nothing arrived
    void backOnAir();       // the host is live again and the room joined again

private:
    RoomFeed* const m_feed;
    bool m_inSession = false;
};
