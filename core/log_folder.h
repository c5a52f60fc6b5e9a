#pragma once
// Where the program and libBeacon.so keep their "logs" folder. A copy unpacked into a folder of
// the user's keeps it beside the executable; an installed package's program folder belongs to
// root, so there the logs go to the user's state folder instead:
// $XDG_STATE_HOME/qxassistant/logs, or ~/.local/state/qxassistant/logs when that variable is
// unset or not an absolute path. Free of Qt: libBeacon.so uses it too. Any thread.

#include <string>

// Creates the folder when missing (the state folder with its parents) and returns its path
// without a trailing slash; empty when neither place can be written.
std::string PrepareLogFolder(const std::string& programFolder);
