#pragma once
// Feeds the browser-source page from the room's events: while a room is joined it runs the page
// server (forms/../pagefeed) and hands it every chat line, gift and entry the overlay's display
// filters let through, composed as the overlay composes them, and the overlay's notes about the
// link. Owned by the login window next to the room's events; GUI thread only (the events, the
// settings window's signals and the server's sockets all run there).

#include "core/display_settings.h"
#include "feed/room_events.h"
#include "forms/line_composer.h"
#include "pagefeed/page_server.h"

#include <QHostAddress>
#include <QObject>

#include <memory>
#include <optional>

class PageFeed : public QObject {
    Q_OBJECT
public:
    explicit PageFeed(RoomEvents* events, QObject* parent = nullptr);
    ~PageFeed() override;

    // The page's address while it is served, else empty.
    QString url() const;
    bool isServing() const { return m_server.isListening(); }
    quint16 port() const { return m_server.port(); }
    int pageCount() const { return m_server.pageCount(); }
    // Whether the page is open to other machines (a LAN address is set).
    bool isOnNetwork() const;
    QByteArray token() const { return m_server.token(); }

    // A new token, stored in the settings; pages holding the old one are closed.
    void regenerateToken();

    PageServer& server() { return m_server; }

    // Started and stopped by the session's events; public for tests. Lines kept from another
    // host's room are dropped at the start.
    void start(int hostNumber = 0);
    void stop();

signals:
    // The URL, the port, serving or not, or the number of pages changed.
    void changed();

private:
    void push(const std::optional<ComposedLine>& line, const char* kind, const std::string& nick,
              const std::string& giftName = std::string());
    void onChat(const ChatLine& line);
    void onGift(const RoomGift& gift);
    void onEntry(const RoomEntry& entry);
    void onNote(const QString& text);

    PageServer m_server;
    DisplayFilters m_filters;
    std::unique_ptr<DisplayFiltersFollower> m_follower;
    QHostAddress m_address;
    int m_hostNumber = 0;  // whose room the kept lines are from
};

// The address the page listens on from the stored text: 127.0.0.1 when empty or unreadable.
QHostAddress PageListenAddress(const QString& stored);
