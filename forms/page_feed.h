#pragma once
// Feeds the browser-source page from the room's events: while a room is joined it runs the page
// server (forms/../pagefeed) and hands it every chat line, gift and entry the overlay's display
// filters let through, composed as the overlay composes them, and the overlay's notes about the
// link. Owned by the login window next to the room's events; GUI thread only (the events, the
// settings window's signals, the server's sockets and the grace timer all run there).
//
// Composing costs, and a page is rarely open: lines are composed only while a page is connected
// and for kComposeGrace after the last one left (so a page that reloads resumes from its id).
// Otherwise only the last kFreshBacklog lines are kept as they came (with the filters of the
// moment), and composed when a page opens its stream: it gets them after a reset, as any page
// without a usable id does.

#include "core/settings_store.h"
#include "feed/room_events.h"
#include "forms/page_line_builder.h"
#include "pagefeed/page_server.h"

#include <QHostAddress>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <deque>
#include <memory>

class PageFeed : public QObject {
    Q_OBJECT
public:
    // How long lines are still composed after the last page left.
    static constexpr std::chrono::milliseconds kComposeGrace{60000};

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

    // Whether lines are composed as they come (a page is open, or left less than the grace ago).
    bool isComposing() const { return m_composing; }
    // Lines composed so far (as they came or when a page connected).
    qint64 composedCount() const { return m_composedCount; }
    // For tests: a shorter grace.
    void setComposeGrace(std::chrono::milliseconds grace) { m_grace.setInterval(grace); }

signals:
    // The URL, the port, serving or not, or the number of pages changed.
    void changed();

private:
    // Keeps a line the filters show and composes it when a page may want it now.
    void push(PageLineRecord record);
    void compose(const PageLineRecord& record);
    // A page opens its stream: compose the kept lines if composing had stopped.
    void onStreamOpening();
    void onPageCount(int count);
    void onGraceOver();
    void onChat(const ChatLine& line);
    void onGift(const RoomGift& gift);
    void onEntry(const RoomEntry& entry);
    void onNote(const QString& text);

    PageServer m_server;
    // The settings object's live filters (Settings::filters()).
    const DisplayFilters& m_filters = Settings::instance().filters();
    QHostAddress m_address;
    int m_hostNumber = 0;               // whose room the kept lines are from
    std::deque<PageLineRecord> m_tail;  // the last kFreshBacklog shown lines, as they came
    bool m_composing = false;
    qint64 m_composedCount = 0;
    QTimer m_grace;
};

// The address the page listens on from the stored text: 127.0.0.1 when empty or unreadable.
QHostAddress PageListenAddress(const QString& stored);
