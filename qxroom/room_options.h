#pragma once
// qxroom [--deploy FILE] [--count N] [--seconds S] [--probe-every S] [--probe-wait S]
//        [--offair-check S] [--history FILE] NUMBER

#include <string>
#include <vector>

struct RoomOptions {
    std::string deployFile;  // empty: the usual lookup order
    long long count = 0;     // room packets to print before finishing; 0 no limit
    double seconds = 0;      // time in the room before finishing; 0 no limit
    // Liveness probe: every this many seconds while joined, the link lost after `probeWait`
    // seconds of silence after one.
    double probeEvery = 60;
    double probeWait = 20;
    double offAirCheck = 60;  // an off-air host's live state is asked again this often
    std::string historyFile;  // non-empty: the room's events are recorded there
    int number = 0;           // the host's short number
    bool help = false;
};

// False with a message in `error` on a bad command line.
bool ParseRoomOptions(const std::vector<std::string>& args, RoomOptions* options,
                      std::string* error);

std::string RoomUsage();
