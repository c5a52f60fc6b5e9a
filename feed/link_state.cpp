/*
 * Gives each LinkState the lowercase name its consumers print.
 */
#include "feed/link_state.h"

const char* LinkStateName(LinkState state) {
    switch (state) {
        case LinkState::Connected:
            return "connected";
        case LinkState::Reconnecting:
            return "reconnecting";
        case LinkState::OffAir:
            return "offair";
        case LinkState::Lost:
            return "lost";
    }
    // A value outside the four enumerators, cast in, also reads as "lost".
    return "lost";
}
