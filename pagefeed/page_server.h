#pragma once
// The small HTTP server behind the browser-source page. It serves the page's own files under
// "/overlay/TOKEN/" and pushes lines to each open page as server-sent events: one direction is
// all a page needs, and the browser's EventSource sends the last id it saw when it connects again.
//
// Bounds, whatever pages do: a request head is at most kMaxRequestHead bytes and must arrive
// within 10 s; at most kMaxPages event streams (one more gets 503) and kMaxConnections sockets,
// each counted until it is closed, answered or not. An answer not taken within the patience
// (30 s) is cut off. A page's stream is handed to its socket as the socket drains, so the lines
// a page resumes with wait in the server, not in the socket; a page is dropped (it reconnects and
// resumes from its last id) when more than kMaxQueuedBytes of what came after its resume waits
// for it, or when it takes nothing of what waits for the patience. Runs on the GUI thread:
// QTcpServer and its sockets are driven by that thread's event loop, and lines are pushed there
// by the room's events.

#include "pagefeed/event_ring.h"
#include "pagefeed/http_request.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QTcpServer;
class QTcpSocket;
struct PageLine;

class PageServer : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxPages = 16;
    static constexpr int kMaxConnections = 64;
    static constexpr qint64 kMaxQueuedBytes = 1024 * 1024;
    static constexpr int kPortsTried = 20;
    static constexpr int kPatienceMs = 30000;
    // What a stream's socket is given at a time; the rest waits until it has written that.
    static constexpr qint64 kWriteChunk = 64 * 1024;

    explicit PageServer(QObject* parent = nullptr);
    ~PageServer() override;

    // Listens on `address` at `port` or, when it is taken, the next free one of kPortsTried.
    // Returns false (and listens nowhere) when none is free; port() tells the one in use.
    bool start(const QHostAddress& address, quint16 port);
    void stop();
    bool isListening() const;
    quint16 port() const;

    // Pages must carry this token; a change drops every open page.
    void setToken(const QByteArray& token);
    QByteArray token() const { return m_token; }
    // The user's style sheet, served after the built-in one; a missing file serves as empty.
    void setUserCssPath(const QString& path) { m_userCssPath = path; }

    // Sends the line to every open page and keeps it for those that reconnect.
    void pushLine(const PageLine& line);
    // Forgets every kept line under a new epoch: pages that come back start afresh.
    void clearLines() { m_ring = EventRing(); }
    // Drops the kept lines but keeps counting: a page that comes back with an id given out so far
    // starts afresh (reset and the lines kept from then on).
    void forgetLines() { m_ring.forget(); }
    // Called on the GUI thread as a page opens its event stream, before the kept lines are looked
    // at, so the owner can fill them in when it stopped composing while no page was open.
    void setStreamOpening(std::function<void()> opening) { m_streamOpening = std::move(opening); }

    // How long a socket may leave what it was sent untaken; tests shorten it. It is checked
    // every 5 s.
    void setPatience(int ms) { m_patienceMs = ms; }

    int pageCount() const { return m_pages; }
    int connectionCount() const { return static_cast<int>(m_clients.size()); }
    const EventRing& ring() const { return m_ring; }

signals:
    void pageCountChanged(int count);

private:
    struct Client {
        QByteArray buffer;      // the request head so far
        QByteArray owed;        // a stream's bytes not yet handed to its socket
        qint64 resumeOwed = 0;  // of `owed`, the resume's bytes at its front
        bool stream = false;
        bool answered = false;  // its answer is written; the socket closes once it is taken
        qint64 since = 0;       // ms since the epoch: the socket came in, or its answer was written
        qint64 tookAt = 0;      // ms since the epoch: the socket last wrote out, or began to wait
    };

    void onNewConnection();
    void onReadyRead(QTcpSocket* socket);
    void onGone(QTcpSocket* socket);
    void onTick();
    void answer(QTcpSocket* socket, const HttpRequest& request);
    void reply(QTcpSocket* socket, int status, const QByteArray& type, const QByteArray& body);
    void openStream(QTcpSocket* socket, const HttpRequest& request);
    // Queues bytes on a page's stream; drops the page when too much is waiting.
    void writeStream(QTcpSocket* socket, const QByteArray& bytes);
    // Hands a stream's owed bytes to its socket while the socket holds less than kWriteChunk.
    void feed(QTcpSocket* socket, Client& client);
    void onBytesWritten(QTcpSocket* socket);
    void drop(QTcpSocket* socket);
    QByteArray pageHtml() const;

    QTcpServer* m_server;
    QHash<QTcpSocket*, Client> m_clients;
    EventRing m_ring;
    QByteArray m_token;
    QString m_userCssPath;
    std::function<void()> m_streamOpening;
    int m_pages = 0;
    int m_patienceMs = kPatienceMs;
    int m_ticks = 0;
    QTimer m_tick;
};

// The text of an event-stream message: "id:", "event:" and "data:" lines and a blank line.
QByteArray StreamMessage(const QByteArray& event, const QByteArray& id, const QByteArray& data);
