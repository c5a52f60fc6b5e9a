/*
 * Turns the feed's shared events into per-kind Qt signals and tracks whether a session is open, so
 * that a sessionEnded only ever follows a sessionStarted.
 */
#include "feed/room_events.h"

#include <type_traits>

RoomEvents::RoomEvents(RoomFeed* feed, GiftLookup lookup, QObject* parent)
    : QObject(parent), m_feed(feed) {
    // A lookup the feed already holds is kept; an empty one is never installed.
    if (lookup && !m_feed->hasGiftLookup()) m_feed->setGiftLookup(std::move(lookup));
    m_feed->Subscribe(this);
}

// The feed must outlive this object, which leaves its list so it is never called after
// destruction.
RoomEvents::~RoomEvents() { m_feed->Unsubscribe(this); }

void RoomEvents::TellSessionStarted(const RoomSession& session) {
    // A new start while a session is open first ends the old one.
    if (m_inSession) emit sessionEnded();
    m_inSession = true;
    emit sessionStarted(session);
}

void RoomEvents::TellSessionEnded() {
    // A repeated end emits nothing.
    if (!m_inSession) return;
    m_inSession = false;
    emit sessionEnded();
}

void RoomEvents::onRoomEvent(const RoomEventPtr& event) {
    // Login replies and OtherPacket match no branch and emit nothing.
    std::visit(
        [this](const auto& e) {
            using T = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<T, ChatEvent>) {
                for (const ChatMessage& m : e.messages) emit chatLine(ChatLine{m, e.vipLabel});
            } else if constexpr (std::is_same_v<T, GiftEvent>) {
                // Gifts to anyone but the joined channel's host are dropped here.
                if (!e.forHost) return;
                emit gift(
                    RoomGift{e.fromNick, e.giftName, e.saleId, e.unitPrice, e.bagValue, e.num});
            } else if constexpr (std::is_same_v<T, EntryEvent>) {
                // The loop variable shadows the signal's name, hence this->entry.
                for (const RoomEntry& entry : e.entries) emit this->entry(entry);
            } else if constexpr (std::is_same_v<T, FollowerCountEvent>) {
                emit followerCount(e.count);
            } else if constexpr (std::is_same_v<T, ViewerCountEvent>) {
                emit viewerCount(e.count);
            } else if constexpr (std::is_same_v<T, LinkChange>) {
                emit linkState(e.status);
            }
        },
        event->body);
}
