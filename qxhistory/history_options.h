#pragma once
// qxhistory [--db FILE] list
// qxhistory [--db FILE] recap [ID|last] [--json]
// qxhistory [--db FILE] export [ID|last] --format jsonl|csv [--kinds chat,gift,...]
// qxhistory [--db FILE] compact

#include "history/history_event.h"

#include <string>
#include <vector>

// Exit statuses.
enum HistoryExit {
    kHistoryDone = 0,
    kHistoryUsage = 1,       // bad command line
    kHistoryNoDatabase = 2,  // the database cannot be opened, read or compacted, or the output
                             // written
    kHistoryNoSession = 3,   // no such session (or none at all)
};

struct HistoryOptions {
    enum Command { None, List, Recap, Export, Compact } command = None;
    std::string db;  // empty: history.sqlite3 in the data folder
    std::string session = "last";
    bool json = false;               // recap
    std::string format;              // export: "jsonl" or "csv"
    std::vector<HistoryKind> kinds;  // export; empty: all
    bool help = false;
};

// False with a message in `error` on a bad command line.
bool ParseHistoryOptions(const std::vector<std::string>& args, HistoryOptions* options,
                         std::string* error);

std::string HistoryUsage();
