#pragma once
// One program per user, settled before the application object exists. A start takes the
// single-instance lock; when another program holds it, that program is asked over its control
// socket to bring its window to the front. A holder that neither answers nor lets the lock go
// (one still ending, or one stopped) is asked again and the lock tried again, until a bound on
// the whole wait: then the start says what it found and ends.

#include <QString>

#include <memory>

class QLockFile;
struct ControlPlace;

// How long a start waits in all for a holder of the lock to answer or to end.
constexpr int kStartupWaitMs = 10000;

struct StartupClaim {
    enum Outcome {
        Start,      // this start runs the program; `lock` is held (null when none could be had)
        Raised,     // the running program brought its window forward: end with status 0
        NoAnswer,   // the holder neither answered nor ended within the bound: end with status 1
        OtherUser,  // the socket is served by another user: end with status 1
    };
    Outcome outcome = Start;
    std::unique_ptr<QLockFile> lock;
    QString message;  // what happened, for standard error; empty when all went as usual
};

StartupClaim ClaimSingleInstance(const ControlPlace& place, int waitMs = kStartupWaitMs);
