#pragma once
// Typed room events for consumers other than the overlay (history, pages, meters): the feed's
// packets read once into plain records, on the GUI thread. A gift carries its catalogue name and
// unit price and is only told when it went to the joined channel's host; link state changes come
// through the feed too, in order with the packets.

#include "feed/room_feed.h"
#include "netpacket/packet_public_chat.h"

#include <QObject>

#include <functional>
#include <string>

namespace netpacket {
class PacketEnterInfo;
}

struct ChatLine {
    netpacket::PublicChatMessage message;
    std::string vipLabel;  // the packet's, shared by its messages
};

struct RoomGift {
    std::string fromNick;
    std::string giftName;  // the catalogue's; empty for a sale id it does not know
    int saleId = 0;
    int unitPrice = 0;  // the catalogue's
    int bagValue = 0;   // the catalogue's gold-ingot bag value
    int num = 0;
};

// One viewer entering; a field the packet lacks for this viewer stays empty or 0.
struct RoomEntry {
    std::string name;
    std::string motive;
    int wealthLevel = 0;
    int nobleLevel = 0;
    int guardLevel = 0;
    int clientType = 0;
};
RoomEntry EntryAt(const netpacket::PacketEnterInfo& packet, std::size_t i);

// A gift counts for this room only when it went to the joined channel and to the host.
inline bool GiftIsForHost(int subCid, int toId, int joinedChannel, int hostUid) {
    return subCid == joinedChannel && toId == hostUid;
}

struct CatalogueGift {
    int saleId = 0;
    std::string name;
    int price = 0;
    int bagValue = 0;
};
using GiftLookup = std::function<CatalogueGift(int saleId)>;

// One joined room, from the join until the logout or the end of the program; reconnects within
// it belong to the same session.
struct RoomSession {
    int hostNumber = 0;  // the short number the host typed
    int hostUid = 0;
    int roomId = 0;
    int channelId = 0;
    std::string hostNick;
};

class RoomEvents : public QObject, public RoomFeedSubscriber {
    Q_OBJECT
public:
    // Subscribes to the feed for its lifetime; gifts are looked up with `lookup`.
    RoomEvents(RoomFeed* feed, GiftLookup lookup, QObject* parent = nullptr);
    ~RoomEvents() override;

    /// GUI thread.
    void onRoomPacket(const RoomArrival& arrival) override;
    /// GUI thread.
    void onLinkStatus(int status) override { emit linkState(status); }

    // What the login flow knows and the feed does not; the login window tells it, on the GUI
    // thread, in order with the feed's batches.
    void TellSessionStarted(const RoomSession& session);
    void TellSessionEnded();
    void TellGap(int seconds) { emit gap(seconds); }
    void TellBackOnAir() { emit backOnAir(); }
    bool inSession() const { return m_inSession; }

signals:
    void chatLine(const ChatLine& line);
    void gift(const RoomGift& gift);
    void entry(const RoomEntry& entry);
    void followerCount(int count);
    void viewerCount(int count);
    void linkState(int status);  // a LinkStatus
    void sessionStarted(const RoomSession& session);
    void sessionEnded();
    void gap(int seconds);  // after a rejoin: how long nothing arrived
    void backOnAir();       // the host is live again and the room joined again

private:
    RoomFeed* const m_feed;
    const GiftLookup m_lookup;
    bool m_inSession = false;
};
