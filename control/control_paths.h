#pragma once
// Where the running program's control socket and its single-instance lock live: the user's
// $XDG_RUNTIME_DIR, or, when that is unset, a private folder "qxassistant-<uid>" in the temp
// folder that must be a real folder owned by this user with no access for anyone else.

#include <QString>

struct ControlPlace {
    QString folder;  // empty when no safe folder exists; `error` then says why
    QString socketPath;
    QString lockPath;
    QString error;
};

ControlPlace FindControlPlace();
