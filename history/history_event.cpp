/*
 * Maps HistoryKind values to and from their lower-case names through one table whose index is the
 * enum value minus one.
 */
#include "history/history_event.h"

namespace {
const char* const kNames[] = {"chat", "gift", "entry", "follow", "viewers", "gap"};
}

const char* HistoryKindName(HistoryKind kind) {
    const int i = static_cast<int>(kind) - 1;
    // Any value outside 1 to 6, such as a cast integer, gets "unknown".
    return i >= 0 && i < 6 ? kNames[i] : "unknown";
}

bool HistoryKindFromName(const std::string& name, HistoryKind* kind) {
    for (int i = 0; i < 6; ++i) {
        if (name == kNames[i]) {
            *kind = static_cast<HistoryKind>(i + 1);
            return true;
        }
    }
    return false;
}
