#pragma once
// Where the running program's control socket and its single-instance lock live: the user's
// $XDG_RUNTIME_DIR, or, when that is unset or missing, a private folder "qxassistant-<uid>" in
// the temp folder. Either must be a folder owned by this user with no access for anyone else:
// a folder another user can write to would let that user put its own socket (and answers) in
// place of ours.

#include <QString>

struct ControlPlace {
    QString folder;  // empty when no safe folder exists; `error` then says why
    QString socketPath;
    QString lockPath;
    QString error;
};

ControlPlace FindControlPlace();
