#pragma once
// The simulator's fixed accounts. 10001 is live, 10002 is not live, 10003 is live in a room
// locked by a password; every other number is not an account.

#include <vector>

struct SimAccount {
    int cuteid;  // the short number a host types
    int uid;     // the platform user id
    const char* nickname;
    int gender;
    int ptype;
    const char* sign;
    bool live;
    int roomId;
    int channelId;
    const char* roomName;
    bool passwordLocked;
    int followers;
    int viewers;
};

const std::vector<SimAccount>& SimAccounts();
const SimAccount* FindAccountByCuteId(long cuteid);
const SimAccount* FindAccountByUid(long uid);
