#pragma once
// qxsim's command line.

#include <cstdint>
#include <string>
#include <vector>

struct SimOptions {
    int httpPort = 18080;  // 0 picks a free port; the "ready" line names the one taken
    int chatPort = 18081;
    double rate = 5.0;  // generated room events per second on each joined connection
    int burst = 1;      // events sent back to back; bursts are spaced to keep the rate
    std::uint32_t seed = 1;
    double duration = 0;    // seconds until qxsim exits; 0 runs until SIGINT or SIGTERM
    double dropAfter = 0;   // seconds after which each chat connection is closed; 0 never
    bool hostile = false;   // mix malformed frames into the traffic
    bool stamp = false;     // chat texts start with "#<sequence>@<send time>" (latency runs)
    bool markup = false;    // some chat texts and nicknames are HTML-like markup
    bool chatOnly = false;  // every room event is one chat message (fixed chat rates)
    int viewers = 0;        // chat comes from this many viewers only; 0: from every nickname
    double stallAfter = 0;  // seconds after a join at which a frame is cut in two; 0 never
    double stallFor = 20;   // how long the second half and everything after it are held back
    double muteAfter = 0;   // seconds after the start at which the chat server goes silent; 0 never
    double muteFor = 120;   // how long it stays silent (it keeps reading)
    double offAirAfter = 0;  // seconds after the start at which 10001 goes off the air; 0 never
    double offAirFor = 120;  // how long 10001 stays off the air
    int httpDelayMs = 0;     // every HTTP answer waits this long before it is written
    bool deadServerFirst = false;        // the chat-server lookup names a refusing address first
    std::string offerVersion = "1.2.0";  // version the update check offers
    bool help = false;
};

// Fills `options` from argv; on a bad argument returns false with a message in `error`.
bool ParseSimOptions(const std::vector<std::string>& args, SimOptions* options, std::string* error);

// The text of --help: the flags and the fixed accounts.
std::string SimUsage();
