#pragma once
// qxroom [--deploy FILE] [--count N] [--seconds S] NUMBER

#include <string>
#include <vector>

struct RoomOptions {
    std::string deployFile;  // empty: the usual lookup order
    long long count = 0;     // room packets to print before finishing; 0 no limit
    double seconds = 0;      // time in the room before finishing; 0 no limit
    int number = 0;          // the host's short number
    bool help = false;
};

// False with a message in `error` on a bad command line.
bool ParseRoomOptions(const std::vector<std::string>& args, RoomOptions* options,
                      std::string* error);

std::string RoomUsage();
