/*
 * Holds the simulator's account table and finds accounts by either number with a linear scan that
 * returns the first match, or null when none matches.
 */
#include "sim/accounts.h"

const std::vector<SimAccount>& SimAccounts() {
    // A function-local static is built once on first use, so the pointers the lookups return stay
    // valid for the rest of the program.
    static const std::vector<SimAccount> accounts = {
        {10001, 50010001, "夜空中最亮的星", 1, 1, "每晚八点不见不散", true, 31001, 2031001,
         "王者峡谷上分车队", false, 12873, 3561},
        {10002, 50010002, "安静的小猫咪", 2, 1, "今天休息，明天见", false, 31002, 2031002,
         "小猫的游戏房间", false, 402, 0},
        {10003, 50010003, "神秘嘉宾", 1, 1, "私人房间，凭密码入场", true, 31003, 2031003, "密室",
         true, 77, 12},
    };
    return accounts;
}

const SimAccount* FindAccountByCuteId(long cuteid) {
    for (const SimAccount& a : SimAccounts()) {
        if (a.cuteid == cuteid) return &a;
    }
    return nullptr;
}

const SimAccount* FindAccountByUid(long uid) {
    for (const SimAccount& a : SimAccounts()) {
        if (a.uid == uid) return &a;
    }
    return nullptr;
}
