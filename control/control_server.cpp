/*
 * Serves control requests on a local socket, one line and one answer per connection.
 * onNewConnection refuses peers of another uid and arms an idle timer for each accepted socket.
 * onReadyRead waits for a complete line, hands it to AnswerControlRequest and passes the result to
 * answer, which marks the socket, writes, disconnects and, for quit, defers m_target->quit to the
 * event loop.
 */
#include "control/control_server.h"

#include "control/control_protocol.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <QVariant>

#include <sys/socket.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcControl, "qx.control")

namespace {

// A client that connects and sends nothing is dropped after this long.
constexpr int kIdleMs = 5000;

}  // namespace

// A failed peer query counts as another user, so the connection is refused.
bool ControlPeerIsSameUser(qintptr fd) {
    ucred cred{};
    socklen_t length = sizeof(cred);
    if (::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0)
        return false;
    return cred.uid == ::getuid();
}

ControlServer::ControlServer(ControlTarget* target, QObject* parent)
    : QObject(parent), m_target(target), m_server(new QLocalServer(this)) {
    // The socket file itself is closed to other users; the peer check below covers the rest.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &ControlServer::onNewConnection);
}

ControlServer::~ControlServer() { m_server->close(); }

bool ControlServer::listen(const QString& socketPath, QString* error) {
    // A leftover socket file would make listen fail, so it is removed first.
    QLocalServer::removeServer(socketPath);
    if (m_server->listen(socketPath)) {
        qCInfo(lcControl, "control socket listening");
        return true;
    }
    if (error) *error = m_server->errorString();
    qCWarning(lcControl, "control socket failed: %s", qPrintable(m_server->errorString()));
    return false;
}

void ControlServer::onNewConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        // Each socket deletes itself once disconnected, and the server keeps no list of sockets.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!ControlPeerIsSameUser(socket->socketDescriptor())) {
            qCWarning(lcControl, "control request from another user refused");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // The timer is armed per connection and aborts whatever socket is still open after
        // kIdleMs; the QPointer becomes null if the socket was already deleted, and parenting the
        // timer to this stops it once the server is gone.
        QPointer<QLocalSocket> guard(socket);
        QTimer::singleShot(kIdleMs, this, [guard] {
            if (guard) guard->abort();
        });
    }
}

void ControlServer::onReadyRead(QLocalSocket* socket) {
    // After the single answer, further input is read and thrown away so it cannot build up.
    if (socket->property("answered").toBool()) {
        socket->readAll();
        return;
    }
    // A partial line waits for more data unless more than kControlMaxLine bytes have piled up
    // without a newline.
    if (!socket->canReadLine()) {
        // Nothing past the longest request is read: a flood is answered and dropped.
        if (socket->bytesAvailable() > kControlMaxLine)
            answer(socket, ControlTooLongAnswer(), false);
        return;
    }
    QByteArray line = socket->readLine(kControlMaxLine + 2);
    // A line cut off at the read limit lacks its newline and is refused as too long.
    if (!line.endsWith('\n')) {
        answer(socket, ControlTooLongAnswer(), false);
        return;
    }
    // Only the '\n' is removed here; a trailing CR is left for ParseControlCommand to handle.
    line.chop(1);
    const ControlAnswer reply = AnswerControlRequest(line, *m_target);
    const QByteArray word = ControlCommandWord(ParseControlCommand(line));
    // Invalid words map to an empty word, and status requests are skipped, so neither one is
    // logged.
    if (!word.isEmpty() && word != "status")
        qCInfo(lcControl, "control request %s", word.constData());
    answer(socket, reply.line, reply.quitAfter);
}

// The property is set before writing so that any readyRead arriving during or after the answer
// takes the discard path.
void ControlServer::answer(QLocalSocket* socket, const QByteArray& line, bool quitAfter) {
    socket->setProperty("answered", true);
    socket->write(line);
    socket->flush();
    socket->disconnectFromServer();
    // The client has its answer before the program starts to end.
    if (quitAfter) QTimer::singleShot(0, this, [this] { m_target->quit(); });
}
