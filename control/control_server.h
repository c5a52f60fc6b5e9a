#pragma once
// The running program's control socket: a QLocalServer readable by this user only. Each
// connection carries one request line and gets one answer line (control_protocol.h). A peer of
// another user is refused. Lives on the GUI thread; every callback runs there.

#include <QObject>
#include <QString>

class ControlTarget;
class QLocalServer;
class QLocalSocket;

class ControlServer : public QObject {
    Q_OBJECT

public:
    explicit ControlServer(ControlTarget* target, QObject* parent = nullptr);
    ~ControlServer() override;

    // Listens on `socketPath`, replacing a socket file a killed program left behind (the caller
    // holds the single-instance lock, so no live program owns it). False with `error` set when
    // the socket cannot be made.
    bool listen(const QString& socketPath, QString* error = nullptr);

private:
    void onNewConnection();
    void onReadyRead(QLocalSocket* socket);
    void answer(QLocalSocket* socket, const QByteArray& line, bool quitAfter);

    ControlTarget* const m_target;
    QLocalServer* m_server = nullptr;
};

// Whether the peer of the connected local socket `fd` runs as this process's user (SO_PEERCRED).
bool ControlPeerIsSameUser(qintptr fd);
