/*
 * Serves the overlay page over HTTP and pushes lines to open pages as server-sent events. Each
 * accepted socket gets a Client entry in m_clients. onReadyRead gathers the request head, and
 * answer routes it by token and file name. The request then either gets one reply and a close, or
 * openStream turns the socket into a stream. pushLine keeps each line in the ring and queues it on
 * every stream through writeStream; feed hands the queued bytes to the socket in chunks as
 * bytesWritten reports progress. onTick pings streams every 15 s and drops stalled sockets; drop
 * is the only place entries leave m_clients and the page count falls.
 */
#include "pagefeed/page_server.h"

#include "pagefeed/page_line.h"
#include "pagefeed/page_pictures.h"
#include "pagefeed/page_token.h"

#include <QDateTime>
#include <QFile>
#include <QLoggingCategory>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>

// Everything this server logs goes under the "qx.page" category, so logging rules on that name can
// silence or show it.
Q_LOGGING_CATEGORY(lcPage, "qx.page")

namespace {

// Scripts only from the page's own files: an inline script or handler that a room text somehow
// smuggled in would not run. Pictures and the stream only from the program itself.
const QByteArray kSecurityHeaders =
    "Content-Security-Policy: default-src 'none'; script-src 'self'; style-src 'self'; "
    "img-src 'self'; connect-src 'self'; base-uri 'self'; form-action 'none'\r\n"
    "X-Content-Type-Options: nosniff\r\n"
    "Referrer-Policy: no-referrer\r\n"
    "Cache-Control: no-store\r\n";

// Maps the statuses this file sends to their status line. Any other number, including the 503 that
// openStream sends for too many pages, falls to the default.
QByteArray StatusText(int status) {
    switch (status) {
        case 200:
            return "200 OK";
        case 400:
            return "400 Bad Request";
        case 403:
            return "403 Forbidden";
        case 404:
            return "404 Not Found";
        case 405:
            return "405 Method Not Allowed";
        case 431:
            return "431 Request Header Fields Too Large";
        default:
            return "503 Service Unavailable";
    }
}

// Returns nothing only when the path cannot be opened, so an empty resource yields an empty array
// rather than nullopt.
std::optional<QByteArray> ReadResource(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll();
}

}  // namespace

// With an empty id no id line is written, so the browser keeps the last id it saw. For example,
// event "reset" with no id and empty data gives "event: reset\ndata: \n\n". The data always goes
// out as a single data line.
QByteArray StreamMessage(const QByteArray& event, const QByteArray& id, const QByteArray& data) {
    QByteArray out;
    if (!id.isEmpty()) out += "id: " + id + '\n';
    out += "event: " + event + '\n';
    out += "data: " + data + "\n\n";
    return out;
}

// The tick runs only while listening, because start starts it and stop stops it. Its 5 s interval
// is the granularity of every timeout that onTick checks.
PageServer::PageServer(QObject* parent) : QObject(parent), m_server(new QTcpServer(this)) {
    connect(m_server, &QTcpServer::newConnection, this, &PageServer::onNewConnection);
    m_server->setMaxPendingConnections(kMaxConnections);
    connect(&m_tick, &QTimer::timeout, this, &PageServer::onTick);
    m_tick.setInterval(5000);
}

PageServer::~PageServer() { stop(); }

// Any earlier listening and every client are ended first. Ports are tried upward from `port`, at
// most kPortsTried of them and never past 65535. For example, port 65530 tries only 65530 to
// 65535.
bool PageServer::start(const QHostAddress& address, quint16 port) {
    stop();
    for (int i = 0; i < kPortsTried && port + i <= 65535; ++i) {
        if (m_server->listen(address, static_cast<quint16>(port + i))) {
            m_tick.start();
            qCInfo(lcPage) << "page server listening on" << address.toString()
                           << m_server->serverPort();
            return true;
        }
    }
    qCWarning(lcPage) << "page server found no free port from" << port;
    return false;
}

// Closing the server does not end sockets it already accepted, so each client is dropped too. The
// keys are copied first because drop erases from m_clients.
void PageServer::stop() {
    m_tick.stop();
    m_server->close();
    const QList<QTcpSocket*> sockets = m_clients.keys();
    for (QTcpSocket* s : sockets) drop(s);
}

bool PageServer::isListening() const { return m_server->isListening(); }
quint16 PageServer::port() const { return m_server->serverPort(); }

// Only streams are dropped on a change. A socket still sending its head is checked against the new
// token when the head completes, and a socket already answered just finishes.
void PageServer::setToken(const QByteArray& token) {
    if (token == m_token) return;
    m_token = token;
    const QList<QTcpSocket*> sockets = m_clients.keys();
    for (QTcpSocket* s : sockets)
        if (m_clients.value(s).stream) drop(s);
}

// The line is rendered once and given its id by the ring, and the same message bytes go to every
// stream. writeStream may drop a stream that falls behind, which is why the loop walks a copy of
// the keys.
void PageServer::pushLine(const PageLine& line) {
    const QByteArray data = RenderLineHtml(line);
    const QByteArray id = m_ring.add(data);
    const QByteArray message = StreamMessage("line", id, data);
    const QList<QTcpSocket*> sockets = m_clients.keys();
    for (QTcpSocket* s : sockets)
        if (m_clients.value(s).stream) writeStream(s, message);
}

// Drains every pending socket. Once kMaxConnections are tracked, each further socket is aborted at
// once and never enters m_clients. Each lambda captures its socket so the handler knows which
// client it serves.
void PageServer::onNewConnection() {
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        if (m_clients.size() >= kMaxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        Client c;
        c.since = QDateTime::currentMSecsSinceEpoch();
        m_clients.insert(socket, c);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { onGone(socket); });
        connect(socket, &QTcpSocket::bytesWritten, this,
                [this, socket] { onBytesWritten(socket); });
    }
}

// A socket that was already dropped is ignored. Each read is capped so the buffer never grows past
// kMaxRequestHead; bytes the cap leaves unread stay in the socket until the next readyRead.
void PageServer::onReadyRead(QTcpSocket* socket) {
    auto it = m_clients.find(socket);
    if (it == m_clients.end()) return;
    if (it->stream || it->answered) {
        socket->readAll();  // one request per socket; what follows it is ignored
        return;
    }
    it->buffer += socket->read(kMaxRequestHead - it->buffer.size());
    HttpRequest request;
    switch (ParseRequestHead(it->buffer, request)) {
        case HeadParse::Incomplete:
            return;
        case HeadParse::Bad:
            reply(socket, 400, "text/plain", "bad request\n");
            return;
        case HeadParse::TooLarge:
            reply(socket, 431, "text/plain", "request too large\n");
            return;
        case HeadParse::Done:
            break;
    }
    // The head is cleared before answer runs because answer may drop the socket, after which `it`
    // must not be touched.
    it->buffer.clear();
    answer(socket, request);
}

// The method is checked first (405). After that, a wrong prefix and a wrong token both get the
// same 403. For example, "/overlay/abc/pic/7.png" yields token "abc" and file "pic/7.png", while
// "/overlay/abc" and "/overlay/abc/" both yield an empty file and get the page itself.
void PageServer::answer(QTcpSocket* socket, const HttpRequest& request) {
    if (request.method != "GET") return reply(socket, 405, "text/plain", "GET only\n");
    // "/overlay/TOKEN" or "/overlay/TOKEN/FILE"; anything without the right token is refused
    // the same way, so the answer tells nothing about what exists.
    static const QByteArray kPrefix = "/overlay/";
    if (!request.path.startsWith(kPrefix)) return reply(socket, 403, "text/plain", "forbidden\n");
    const QByteArray rest = request.path.mid(kPrefix.size());
    const int slash = rest.indexOf('/');
    const QByteArray token = slash < 0 ? rest : rest.left(slash);
    if (!TokenMatches(token, m_token)) return reply(socket, 403, "text/plain", "forbidden\n");
    const QByteArray file = slash < 0 ? QByteArray() : rest.mid(slash + 1);

    if (file.isEmpty()) return reply(socket, 200, "text/html; charset=utf-8", pageHtml());
    if (file == "events") return openStream(socket, request);
    // Only these two exact names are looked up among the resources, so a request cannot name any
    // other resource file.
    if (file == "page.js" || file == "page.css") {
        const auto body = ReadResource(QStringLiteral(":/pagefeed/") + QString::fromLatin1(file));
        if (!body) return reply(socket, 404, "text/plain", "not found\n");
        const QByteArray type =
            file.endsWith(".js") ? "text/javascript; charset=utf-8" : "text/css; charset=utf-8";
        return reply(socket, 200, type, *body);
    }
    // Always answered with 200. An unset path or an unreadable file serves an empty sheet, and at
    // most 1 MiB of the file is read.
    if (file == "overlay.css") {
        QFile f(m_userCssPath);
        QByteArray css;
        if (!m_userCssPath.isEmpty() && f.open(QIODevice::ReadOnly)) css = f.read(1024 * 1024);
        return reply(socket, 200, "text/css; charset=utf-8", css);
    }
    // A picture that LoadPagePicture refuses falls through to the common 404.
    if (file.startsWith("pic/")) {
        const auto picture = LoadPagePicture(file.mid(4));
        if (picture) return reply(socket, 200, picture->contentType, picture->bytes);
    }
    reply(socket, 404, "text/plain", "not found\n");
}

// A missing page resource yields an empty page. Every "%BASE%" becomes "/overlay/" plus the token
// plus "/", so the page's relative URLs stay under its token.
QByteArray PageServer::pageHtml() const {
    QByteArray html = ReadResource(QStringLiteral(":/pagefeed/page.html")).value_or(QByteArray());
    // The token is 32 hex digits (checked above), so it needs no escaping.
    html.replace("%BASE%", QByteArray("/overlay/" + m_token + "/"));
    return html;
}

// Head and body go to the socket in one write. Resetting `since` makes onTick's patience count
// from the answer, not from the connection.
void PageServer::reply(QTcpSocket* socket, int status, const QByteArray& type,
                       const QByteArray& body) {
    QByteArray head = "HTTP/1.1 " + StatusText(status) + "\r\nContent-Type: " + type +
                      "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" +
                      kSecurityHeaders + "Connection: close\r\n\r\n";
    socket->write(head + body);
    // Done with it: the page opens a new connection for the next file. The socket still counts
    // until the answer is written out and it closes (onGone), or the patience runs out (onTick).
    Client& c = m_clients[socket];
    c.answered = true;
    c.since = QDateTime::currentMSecsSinceEpoch();
    socket->disconnectFromHost();
    // When nothing was left to write, the socket is already unconnected, so it is dropped at once
    // instead of waiting for onTick. A later onGone then finds no entry and does nothing.
    if (socket->state() == QAbstractSocket::UnconnectedState) drop(socket);
}

// The 17th stream is refused with 503 before the owner's hook runs. The resume id comes from the
// Last-Event-ID header, or else from the "last" query value. When the ring's plan is fresh, a
// reset event goes ahead of the kept lines.
void PageServer::openStream(QTcpSocket* socket, const HttpRequest& request) {
    if (m_pages >= kMaxPages) return reply(socket, 503, "text/plain", "too many pages\n");
    if (m_streamOpening) m_streamOpening();
    QByteArray lastId = request.lastEventId;
    if (lastId.isEmpty()) lastId = QueryValue(request.query, "last");
    const ResumePlan plan = m_ring.resumeFrom(lastId);

    m_clients[socket].stream = true;
    ++m_pages;
    emit pageCountChanged(m_pages);
    // This head has neither a Content-Length nor "Connection: close", so the socket stays open for
    // events. "retry: 2000" asks the browser to reconnect 2 s after losing the stream.
    QByteArray out = "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream; charset=utf-8\r\n" +
                     kSecurityHeaders + "\r\nretry: 2000\n\n";
    if (plan.fresh) out += StreamMessage("reset", {}, "");
    for (const PageEvent& e : plan.events) out += StreamMessage("line", e.id, e.data);
    // The resume may be the whole ring (2 MB): it is owed, not queued, and the page takes it at
    // its own pace; only what comes after it counts against the page.
    Client& c = m_clients[socket];
    // The whole first write, head included, is marked as resume, so none of it counts toward
    // kMaxQueuedBytes.
    c.resumeOwed = out.size();
    c.tookAt = QDateTime::currentMSecsSinceEpoch();
    writeStream(socket, out);
}

// The patience clock restarts only when nothing was waiting, so a page that stalls with bytes
// pending keeps its older tookAt. After feeding, the queued amount is owed bytes, minus the resume
// part, plus what the socket holds. For example, 1.2 MB owed with 0.5 MB of resume and 64 KB in
// the socket counts about 0.76 MB, which is under the 1 MiB limit.
void PageServer::writeStream(QTcpSocket* socket, const QByteArray& bytes) {
    const auto it = m_clients.find(socket);
    if (it == m_clients.end()) return;
    if (it->owed.isEmpty() && socket->bytesToWrite() == 0)
        it->tookAt = QDateTime::currentMSecsSinceEpoch();  // the patience starts now
    it->owed += bytes;
    feed(socket, *it);
    const qint64 queued = it->owed.size() - it->resumeOwed + socket->bytesToWrite();
    if (queued > kMaxQueuedBytes) {
        qCWarning(lcPage) << "page dropped:" << queued << "bytes waiting";
        drop(socket);
    }
}

// Tops the socket up only while it holds less than kWriteChunk, in pieces of up to 64 KiB, so it
// may briefly hold just under 128 KiB. resumeOwed shrinks with each piece because the resume sits
// at the front of owed.
void PageServer::feed(QTcpSocket* socket, Client& client) {
    while (!client.owed.isEmpty() && socket->bytesToWrite() < kWriteChunk) {
        const qint64 n = std::min<qint64>(client.owed.size(), kWriteChunk);
        if (socket->write(client.owed.constData(), n) != n) return;  // closing: drop comes
        client.owed.remove(0, n);
        client.resumeOwed = std::max<qint64>(0, client.resumeOwed - n);
    }
}

// Each completed write counts as the page taking data, which restarts the patience, and it frees
// room to feed more. Sockets that are not streams are skipped because their whole answer was
// written at once.
void PageServer::onBytesWritten(QTcpSocket* socket) {
    const auto it = m_clients.find(socket);
    if (it == m_clients.end() || !it->stream) return;
    it->tookAt = QDateTime::currentMSecsSinceEpoch();
    feed(socket, *it);
}

// Signals are disconnected before the abort, so a disconnected signal raised by the abort cannot
// re-enter onGone. Deletion is deferred because drop may run inside one of the socket's own
// signals. Only streams lower the page count.
void PageServer::drop(QTcpSocket* socket) {
    const auto it = m_clients.find(socket);
    if (it == m_clients.end()) return;
    const bool stream = it->stream;
    m_clients.erase(it);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    if (stream) {
        --m_pages;
        emit pageCountChanged(m_pages);
    }
}

void PageServer::onGone(QTcpSocket* socket) { drop(socket); }

// A stream is dropped only when bytes are waiting and none were taken within the patience; an idle
// stream just gets a ping. An answered socket gets the patience from its answer, and a socket
// still sending its head gets 10 s from connecting.
void PageServer::onTick() {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const bool ping = ++m_ticks % 3 == 0;  // every 15 s: lets the page and us notice a dead link
    const QList<QTcpSocket*> sockets = m_clients.keys();
    for (QTcpSocket* s : sockets) {
        const auto it = m_clients.constFind(s);
        if (it == m_clients.cend()) continue;  // dropped by an earlier one's write
        if (it->stream) {
            const bool waiting = !it->owed.isEmpty() || s->bytesToWrite() > 0;
            if (waiting && now - it->tookAt > m_patienceMs) {
                qCWarning(lcPage) << "page dropped: it took nothing for" << now - it->tookAt
                                  << "ms";
                drop(s);
            } else if (ping) {
                // Sent through writeStream so the ping queues behind any owed bytes instead of
                // cutting into a message already on its way.
                writeStream(s, ": ping\n\n");
            }
        } else if (it->answered) {
            if (now - it->since > m_patienceMs) drop(s);  // an answer never taken
        } else if (now - it->since > 10000) {
            drop(s);  // a head that never finished
        }
    }
}
