#include "app/single_instance.h"

#include "control/control_client.h"
#include "control/control_paths.h"

#include <QElapsedTimer>
#include <QLockFile>

#include <algorithm>

namespace {

// One "raise" waits this long for its answer, so the lock is tried again often while a holder
// hangs: a stopped program that is killed meanwhile frees it.
constexpr qint64 kAskMs = 1000;
// Between two questions, the lock is tried for this long.
constexpr qint64 kLockRetryMs = 100;

int Clamp(qint64 left, qint64 most) { return static_cast<int>(std::clamp<qint64>(left, 0, most)); }

}  // namespace

StartupClaim ClaimSingleInstance(const ControlPlace& place, int waitMs) {
    StartupClaim claim;
    if (place.folder.isEmpty()) {
        claim.message =
            QStringLiteral("no control socket (%1); starting without one").arg(place.error);
        return claim;
    }
    // A killed holder's lock is stale (its process is gone), and so is the socket it left.
    auto lock = std::make_unique<QLockFile>(place.lockPath);
    lock->setStaleLockTime(0);
    QElapsedTimer clock;
    clock.start();
    ControlReply::Outcome last = ControlReply::NotRunning;
    bool asked = false;
    for (;;) {
        const int tryMs = asked ? Clamp(waitMs - clock.elapsed(), kLockRetryMs) : 0;
        if (lock->tryLock(tryMs)) {
            if (asked)
                claim.message =
                    QStringLiteral("the running qxassistant ended after %1 ms; starting")
                        .arg(clock.elapsed());
            claim.lock = std::move(lock);
            return claim;
        }
        if (lock->error() != QLockFile::LockFailedError) {
            claim.message =
                QStringLiteral("cannot take the lock %1; starting without it").arg(place.lockPath);
            return claim;
        }
        if (clock.elapsed() >= waitMs) break;
        const ControlReply reply = SendControlRequest(
            place.socketPath, "raise", std::max(1, Clamp(waitMs - clock.elapsed(), kAskMs)));
        if (reply.outcome == ControlReply::Answered) {
            claim.outcome = StartupClaim::Raised;
            return claim;
        }
        if (reply.outcome == ControlReply::OtherUser) {
            claim.outcome = StartupClaim::OtherUser;
            claim.message = QStringLiteral("%1 is served by another user (uid %2), not trusted")
                                .arg(place.socketPath)
                                .arg(reply.peerUid);
            return claim;
        }
        last = reply.outcome;
        asked = true;
    }
    qint64 pid = 0;
    QString host, app;
    lock->getLockInfo(&pid, &host, &app);
    claim.outcome = StartupClaim::NoAnswer;
    claim.message =
        QStringLiteral("another qxassistant (pid %1) holds %2 and for %3 s %4; nothing started")
            .arg(pid)
            .arg(place.lockPath)
            .arg(waitMs / 1000.0)
            .arg(last == ControlReply::NoAnswer
                     ? QStringLiteral("took requests without answering (stopped or hung?)")
                     : QStringLiteral("neither listened nor ended"));
    return claim;
}
