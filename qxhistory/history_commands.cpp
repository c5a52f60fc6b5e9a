/*
 * Runs the qxhistory commands on an open SQLite connection. list prints a tab-separated table of
 * sessions. recap and export first resolve the session named on the command line; resolve reports
 * the error and picks the exit status. export streams chunks straight to `out` through a sink.
 * compact takes the writers' lock without waiting, rewrites the file and reports its size before
 * and after.
 */
#include "qxhistory/history_commands.h"

#include "history/history_export.h"
#include "history/history_recap.h"
#include "history/history_retention.h"
#include "history/history_writer.h"
#include "history/sqlite_db.h"

#include <QDateTime>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace {
// Zero or less is shown as "-", as for a session whose end is unset; other times are local time to
// the second.
std::string timeText(std::int64_t ms) {
    if (ms <= 0) return "-";
    return QDateTime::fromMSecsSinceEpoch(ms)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
        .toStdString();
}

// Formats a duration as H:MM:SS with unbounded hours, dropping any part of a second. For example,
// 3725000 ms gives 3725 s, which is "1:02:05".
std::string lengthText(std::int64_t ms) {
    const std::int64_t s = ms / 1000;
    char text[32];
    std::snprintf(text, sizeof(text), "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                  static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
    return text;
}

// The session named on the command line; an exit status other than 0 when there is none.
int resolve(sqlite3* db, const HistoryOptions& o, std::int64_t* id, std::FILE* err) {
    std::string error;
    if (ResolveHistorySession(db, o.session, id, &error)) return kHistoryDone;
    std::fprintf(err, "qxhistory: %s\n", error.c_str());
    // A name that is neither "last" nor all digits is a usage error; a well-formed name that
    // resolves to nothing means no such session. For example, "abc" gives kHistoryUsage and "99"
    // gives kHistoryNoSession.
    const bool badName =
        o.session != "last" && o.session.find_first_not_of("0123456789") != std::string::npos;
    return badName ? kHistoryUsage : kHistoryNoSession;
}

// The file's size is SQLite's page count times its page size. The result is 0 when the query
// fails.
std::int64_t fileBytes(sqlite3* db) {
    SqliteStmt q(db,
                 "SELECT (SELECT page_count FROM pragma_page_count()) *"
                 " (SELECT page_size FROM pragma_page_size())");
    return q.ok() && q.step() == SQLITE_ROW ? q.intAt(0) : 0;
}
}  // namespace

// Rows come in the order ListHistorySessions returns them. A session with endedMs 0 shows "-" for
// both its end and its length.
int RunHistoryList(sqlite3* db, std::FILE* out, std::FILE*) {
    std::fprintf(out, "id\tstart\tend\tlength\thost\troom\tnick\n");
    for (const HistorySessionRow& s : ListHistorySessions(db)) {
        std::fprintf(out, "%lld\t%s\t%s\t%s\t%d\t%d\t%s\n", static_cast<long long>(s.id),
                     timeText(s.startedMs).c_str(), timeText(s.endedMs).c_str(),
                     s.endedMs ? lengthText(s.endedMs - s.startedMs).c_str() : "-", s.hostNumber,
                     s.roomId, s.hostNick.c_str());
    }
    return kHistoryDone;
}

int RunHistoryRecap(sqlite3* db, const HistoryOptions& o, std::FILE* out, std::FILE* err) {
    std::int64_t id = 0;
    // A non-zero status from resolve has already been reported on err and is passed straight back.
    if (const int code = resolve(db, o, &id, err)) return code;
    HistoryRecap r;
    std::string error;
    if (!LoadHistoryRecap(db, id, &r, &error)) {
        std::fprintf(err, "qxhistory: %s\n", error.c_str());
        return kHistoryNoDatabase;
    }
    // With --json the recap is one line of JSON, and none of the text lines follow.
    if (o.json) {
        std::fprintf(out, "%s\n", HistoryRecapJson(r).c_str());
        return kHistoryDone;
    }
    std::fprintf(out, "session %lld: host %d, room %d, %s\n", static_cast<long long>(id),
                 r.session.hostNumber, r.session.roomId, r.session.hostNick.c_str());
    std::fprintf(out, "start %s, length %s\n", timeText(r.session.startedMs).c_str(),
                 lengthText(r.lengthMs).c_str());
    std::fprintf(out, "chat messages %lld from %lld chatters; peak %lld a minute at %s\n",
                 static_cast<long long>(r.chatMessages), static_cast<long long>(r.chatters),
                 static_cast<long long>(r.peakPerMinute), timeText(r.peakMinuteMs).c_str());
    // The follower line appears only when the recap has follower figures. The change is printed
    // with its sign, for example "120 -> 135 (+15)".
    if (r.haveFollowers) {
        std::fprintf(out, "followers %lld -> %lld (%+lld)\n",
                     static_cast<long long>(r.followersStart),
                     static_cast<long long>(r.followersEnd),
                     static_cast<long long>(r.followersEnd - r.followersStart));
    }
    std::fprintf(out, "viewer peak %lld\n", static_cast<long long>(r.viewerPeak));
    std::fprintf(out, "gifts %lld, total value %lld\n", static_cast<long long>(r.giftEvents),
                 static_cast<long long>(r.totalValue));
    for (const GiftTotal& g : r.giftsByKind) {
        std::fprintf(out, "  %s x%lld = %lld\n", g.gift.c_str(), static_cast<long long>(g.count),
                     static_cast<long long>(g.value));
    }
    std::fprintf(out, "top gifters:\n");
    // At most the first ten gifters are printed, in the order the recap holds them.
    for (std::size_t i = 0; i < r.gifters.size() && i < 10; ++i) {
        std::fprintf(out, "  %zu. %s %lld\n", i + 1, r.gifters[i].nick.c_str(),
                     static_cast<long long>(r.gifters[i].value));
    }
    std::fprintf(out, "link gaps %lld, %lld s in all\n", static_cast<long long>(r.gaps),
                 static_cast<long long>(r.gapSeconds));
    return kHistoryDone;
}

int RunHistoryExport(sqlite3* db, const HistoryOptions& o, std::FILE* out, std::FILE* err) {
    std::int64_t id = 0;
    if (const int code = resolve(db, o, &id, err)) return code;
    // The sink reports failure when fwrite writes fewer bytes than the chunk holds. The exporter's
    // own error text is preferred, with "write failed" used when that text is empty.
    const ExportSink sink = [out](const std::string& chunk) {
        return std::fwrite(chunk.data(), 1, chunk.size(), out) == chunk.size();
    };
    std::string error;
    // Any format other than csv goes to JSONL; the option parser lets only jsonl and csv through.
    const bool ok = o.format == "csv" ? ExportHistoryCsv(db, id, o.kinds, sink, &error)
                                      : ExportHistoryJsonl(db, id, o.kinds, sink, &error);
    // fflush is checked as well, because buffered output may first fail when it is flushed.
    if (!ok || std::fflush(out) != 0) {
        std::fprintf(err, "qxhistory: %s\n", error.empty() ? "write failed" : error.c_str());
        return kHistoryNoDatabase;
    }
    return kHistoryDone;
}

int RunHistoryCompact(sqlite3* db, const std::string& path, std::FILE* out, std::FILE* err) {
    // Held for the whole rewrite: a program that starts meanwhile waits for it before recording.
    const int lock =
        ::open(HistoryWritersLockPath(path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) {
        std::fprintf(err, "qxhistory: cannot compact: %s: %s\n",
                     HistoryWritersLockPath(path).c_str(), std::strerror(errno));
        return kHistoryNoDatabase;
    }
    // LOCK_NB turns the lock into a test: while a recording program holds it, compact gives up at
    // once instead of waiting.
    if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        std::fprintf(err, "qxhistory: a program is recording into %s; compact it once that ends\n",
                     path.c_str());
        ::close(lock);
        return kHistoryNoDatabase;
    }
    // The size is taken before the rewrite so the report can show what was given back.
    const std::int64_t before = fileBytes(db);
    std::string error;
    // The lock is released right after the rewrite, whether or not it succeeded.
    const bool ok = CompactHistory(db, &error);
    ::close(lock);
    if (!ok) {
        std::fprintf(err, "qxhistory: cannot compact: %s\n", error.c_str());
        return kHistoryNoDatabase;
    }
    std::fprintf(out, "compacted: %lld -> %lld bytes\n", static_cast<long long>(before),
                 static_cast<long long>(fileBytes(db)));
    return kHistoryDone;
}
