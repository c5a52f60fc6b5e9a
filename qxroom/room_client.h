#pragma once
// qxroom's session: connects to a chat server, runs the login flow for one short number and
// prints every chat-link status and room packet as a JSON line until it is done. Lives on the
// main thread; the room feed brings statuses and packets there in arrival order.

#include "core/sigslot.h"
#include "feed/room_feed.h"
#include "qxroom/room_options.h"
#include "web/login_flow.h"
#include "web/network_proxy.h"
#include "web/room_service_requests.h"

#include <QObject>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <string>

class HistoryStore;
class RoomEvents;

// Exit statuses.
enum RoomExit {
    kExitDone = 0,
    kExitUsage = 1,
    kExitNotAccount = 2,
    kExitNotLive = 3,
    kExitLocked = 4,
    kExitNetwork = 5,
};

class RoomClient : public QObject, public RoomFeedSubscriber, public sigslot::has_slots {
    Q_OBJECT
public:
    static constexpr int kLoginGuardMs = 45000;  // from start to the accepted join

    // `out` receives the JSON lines.
    RoomClient(const RoomOptions& options, std::FILE* out);
    ~RoomClient() override;

    void start();

    /// Main thread: the feed's statuses and packets.
    void onRoomEvent(const RoomEventPtr& event) override;
    /// Runs on the HTTP worker thread.
    void _onDownloadResult(std::string url, int result);

signals:
    void finished(int code);

private:
    void onLinkChange(int code);
    void onJoined();
    // Before the chat server was ever joined: connects to the next address of the lookup's
    // answer; false when every one has been tried.
    bool tryNextServer();
    void finish(int code, const QString& message);
    void writeLine(const std::string& line);

    const RoomOptions m_options;
    std::FILE* const m_out;
    RoomServiceRequests m_requests;
    NetworkProxy m_proxy;
    RoomFeed m_feed;  // before the flow, which subscribes to it
    LoginFlow m_flow;
    // --history: the room's typed events and the store that records them (main thread).
    std::unique_ptr<RoomEvents> m_events;
    std::unique_ptr<HistoryStore> m_history;
    QTimer m_loginGuard;
    QTimer m_roomTimer;
    long long m_printed = 0;
    bool m_done = false;
    bool m_started = false;
    bool m_joinedOnce = false;
    int m_serverIndex = 0;  // the address of the lookup's answer the link was made to
};
