// qxhistory: reads the session history without any window: sessions, recaps and exports.

#include "core/paths.h"
#include "history/sqlite_db.h"
#include "qxhistory/history_commands.h"
#include "qxhistory/history_options.h"

#include <QFileInfo>

#include <cstdio>
#include <string>
#include <vector>

// Runs one qxhistory command. It parses the arguments and finds the history database, which is the
// data folder's history.sqlite3 unless --db names one. It opens the database read-only for every
// command except compact and checks that the sessions table can be read. It then passes the open
// handle to the command's runner, and the runner's return value becomes the exit status.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    HistoryOptions options;
    std::string error;
    if (!ParseHistoryOptions(args, &options, &error)) {
        std::fprintf(stderr, "qxhistory: %s\n%s", error.c_str(), HistoryUsage().c_str());
        return kHistoryUsage;
    }
    if (options.help) {
        std::fputs(HistoryUsage().c_str(), stdout);
        return kHistoryDone;
    }
    // An empty --db falls back to the default file. An explicit path is used exactly as given.
    const std::string path =
        options.db.empty() ? QString(DataFolder() + QStringLiteral("history.sqlite3")).toStdString()
                           : options.db;
    // A missing path or a directory ends the run here with status 2, before SQLite is asked to
    // open anything.
    if (!QFileInfo(QString::fromStdString(path)).isFile()) {
        std::fprintf(stderr, "qxhistory: no history database at %s\n", path.c_str());
        return kHistoryNoDatabase;
    }
    // Read-only but for compact: the running program may be writing; WAL lets both go on.
    const bool compact = options.command == HistoryOptions::Compact;
    SqliteDb db;
    if (!db.open(path, compact ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY)) {
        std::fprintf(stderr, "qxhistory: cannot open %s: %s\n", path.c_str(), db.error().c_str());
        return kHistoryNoDatabase;
    }
    {
        // Finished before the command runs: compact cannot start with a statement in progress.
        SqliteStmt check(db.get(), "SELECT count(*) FROM sessions");
        // Any failure to prepare or step the count gives status 2. This covers a file that is not
        // an SQLite database or one without a sessions table.
        if (!check.ok() || check.step() != SQLITE_ROW) {
            std::fprintf(stderr, "qxhistory: %s is not a readable history database: %s\n",
                         path.c_str(), db.error().c_str());
            return kHistoryNoDatabase;
        }
    }
    switch (options.command) {
        case HistoryOptions::List:
            return RunHistoryList(db.get(), stdout, stderr);
        case HistoryOptions::Recap:
            return RunHistoryRecap(db.get(), options, stdout, stderr);
        case HistoryOptions::Compact:
            return RunHistoryCompact(db.get(), path, stdout, stderr);
        // Any command value not matched above runs the export, Export itself among them.
        default:
            return RunHistoryExport(db.get(), options, stdout, stderr);
    }
}
