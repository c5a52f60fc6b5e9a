#pragma once
// The client side of `qxassistant --pin` and friends, and of a plain second start: one request to
// the running program over its control socket. Blocking, with plain sockets: it runs before any
// application object exists and needs no display.

#include <QByteArray>
#include <QString>

struct ControlReply {
    enum Outcome { Answered, NotRunning, NoAnswer };
    Outcome outcome = NotRunning;
    QByteArray line;  // the answer without its newline, when Answered
};

// Sends `word` (a request word) to the program listening on `socketPath`, waiting up to
// `timeoutMs` for the answer. NotRunning when nothing listens there (no socket, or a stale one).
ControlReply SendControlRequest(const QString& socketPath, const QByteArray& word,
                                int timeoutMs = 5000);
