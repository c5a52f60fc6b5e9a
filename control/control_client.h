#pragma once
// The client side of `qxassistant --pin` and friends, and of a plain second start: one request to
// the running program over its control socket. Blocking, with plain sockets: it runs before any
// application object exists and needs no display.

#include <QByteArray>
#include <QString>

#include <unistd.h>

struct ControlReply {
    // OtherUser: the socket is served by a process of another user; nothing was sent to it.
    enum Outcome { Answered, NotRunning, NoAnswer, OtherUser };
    Outcome outcome = NotRunning;
    QByteArray line;    // the answer without its newline, when Answered
    uid_t peerUid = 0;  // the serving process's user, when OtherUser
};

// Sends `word` (a request word) to the program listening on `socketPath`, waiting up to
// `timeoutMs` for the answer. NotRunning when nothing listens there (no socket, or a stale one).
// The request goes only to a server of `expectedUid` (SO_PEERCRED): the default is this process's
// own user.
ControlReply SendControlRequest(const QString& socketPath, const QByteArray& word,
                                int timeoutMs = 5000, uid_t expectedUid = ::getuid());
