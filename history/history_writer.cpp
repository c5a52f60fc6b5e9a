/*
 * Records sessions and room events into a SQLite file from one background thread. push runs on any
 * thread: it adds items to a queue guarded by the mutex and wakes run. run opens the file once
 * through openDatabase, then keeps waiting out the batch time, swapping the queue out and handing
 * it to writeBatch, which writes it as one transaction. Any failure goes through goOff, which
 * turns the writer off for the rest of the run, clears the queue and advances m_doneSeq, so flush
 * (waiting for m_doneSeq to reach the m_queuedSeq it saw) returns. close sets m_stop, and run
 * drains the queue and ends an open session before it frees the connection.
 */
#include "history/history_writer.h"

#include "history/history_log.h"
#include "history/history_retention.h"
#include "history/history_schema.h"
#include "history/sqlite_db.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <pthread.h>
#include <sys/file.h>
#include <unistd.h>

// The writer thread's connection, its prepared statements and the writers-lock descriptor.
// openDatabase creates it and run deletes it as its last step.
struct HistoryWriter::Db {
    ~Db() {
        // Closing the descriptor also gives up the flock held on it.
        if (writersLock >= 0) ::close(writersLock);
    }
    int writersLock = -1;  // see HistoryWritersLockPath
    // Declared before the statements, so the statements are destroyed (finalized) before the
    // connection closes.
    SqliteDb db;
    std::unique_ptr<SqliteStmt> insertEvent;
    std::unique_ptr<SqliteStmt> insertSession;
    std::unique_ptr<SqliteStmt> endSession;
    std::unique_ptr<SqliteStmt> followers;
    std::unique_ptr<SqliteStmt> chatMinute;
    std::unique_ptr<SqliteStmt> chatter;
    std::unique_ptr<SqliteStmt> giftTotal;
    std::int64_t session = 0;  // the open session's row, 0 when none
};

std::string HistoryWritersLockPath(const std::string& path) { return path + "-writers"; }

// An extended result code carries its primary code in the low byte, so masking sorts it by that
// code; SQLITE_IOERR_WRITE (778), for example, masks to SQLITE_IOERR (10).
std::string HistoryFaultText(int code) {
    switch (code & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            return "the file is damaged or not a history database";
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return "the file is locked by another program";
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_CANTOPEN:
        case SQLITE_AUTH:
            return "the file or its folder cannot be written";
        case SQLITE_FULL:
            return "the disk is full";
        case SQLITE_IOERR:
            return "the disk failed to read or write";
        default:
            return "the database cannot be used";
    }
}

// Tries PATH.D, then PATH.D-2 and so on up to PATH.D-999 for a dateText D, skipping each name that
// already exists.
std::string SetAsideHistoryFile(const std::string& path, const std::string& dateText) {
    for (int n = 1; n < 1000; ++n) {
        std::string target = path + "." + dateText;
        if (n > 1) target += "-" + std::to_string(n);
        // Skipping names already taken saves a link call; the link below still decides.
        if (::access((target).c_str(), F_OK) == 0) continue;
        // link() refuses an existing name: nothing is ever overwritten, even in a race.
        if (::link(path.c_str(), target.c_str()) != 0) {
            // EEXIST means another process took the name after the check, so the next suffix is
            // tried. Any other failure gives up with an empty result.
            if (errno == EEXIST) continue;
            return std::string();
        }
        ::unlink(path.c_str());
        // A side file follows only if it is present and can be linked; one that cannot be linked
        // stays under its old name.
        for (const char* side : {"-wal", "-shm"}) {
            const std::string from = path + side;
            if (::access(from.c_str(), F_OK) == 0 &&
                ::link(from.c_str(), (target + side).c_str()) == 0) {
                ::unlink(from.c_str());
            }
        }
        return target;
    }
    // Reached when all 999 names are taken.
    return std::string();
}

HistoryWriter::HistoryWriter(HistoryWriterOptions options, OffCallback onOff)
    : m_options(std::move(options)), m_onOff(std::move(onOff)) {
    // Started in the body, after every member is initialized, because run reads them at once.
    m_thread = std::thread([this] { run(); });
}

HistoryWriter::~HistoryWriter() { close(); }

void HistoryWriter::close() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A second call, such as the destructor's after an explicit close, returns here without
        // joining again.
        if (m_stop) return;
        m_stop = true;
    }
    // run leaves its loop only once the queue is empty, so the join waits until every queued item
    // is written or discarded.
    m_wake.notify_all();
    m_thread.join();
}

double HistoryWriter::threadCpuSeconds() {
    clockid_t clock;
    timespec t{};
    // Gives zero once the thread has been joined or when its clock cannot be read.
    if (!m_thread.joinable() || pthread_getcpuclockid(m_thread.native_handle(), &clock) != 0 ||
        clock_gettime(clock, &t) != 0)
        return 0;
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

void HistoryWriter::startSession(const HistorySessionStart& session) {
    Item item;
    item.type = Item::Start;
    item.session = session;
    push(std::move(item));
}

void HistoryWriter::endSession(std::int64_t endedMs) {
    Item item;
    item.type = Item::End;
    item.event.tsMs = endedMs;
    push(std::move(item));
}

void HistoryWriter::add(HistoryEvent event) {
    Item item;
    item.event = std::move(event);
    push(std::move(item));
}

void HistoryWriter::push(Item&& item) {
    // A cheap check made without the lock: once the history is off, items are ignored instead of
    // queued.
    if (m_off.load()) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stop) return;
        // Session starts and ends always fit: they keep the events of later sessions apart.
        if (m_queue.size() >= m_options.maxQueued && item.type == Item::Event) {
            ++m_dropped;
            return;
        }
        m_queue.push_back(std::move(item));
        // Counts only items actually queued, so flush waits for exactly these.
        ++m_queuedSeq;
        // Only the item that turns an empty queue into a non-empty one starts the batch clock and
        // wakes the writer; for later items run is already waiting out the batch time.
        if (m_queue.size() > 1) return;  // the writer is already awake for this batch
        m_firstQueuedAt = std::chrono::steady_clock::now();
    }
    m_wake.notify_all();
}

void HistoryWriter::flush() {
    std::unique_lock<std::mutex> lock(m_mutex);
    // Items queued after this point are not waited for.
    const std::uint64_t target = m_queuedSeq;
    // Cuts short run's batch-time wait so the queue is written at once.
    m_flushAsked = true;
    m_wake.notify_all();
    // Returns when every item up to target has been handled or the history is off. m_ready keeps
    // it waiting until openDatabase has finished.
    m_batchDone.wait(lock, [&] { return m_ready && (m_doneSeq >= target || m_off.load()); });
}

std::string HistoryWriter::offReason() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_offReason;
}

// Called on the writer thread only. The first call wins; later ones return without logging.
void HistoryWriter::goOff(const std::string& what, int code) {
    std::string reason = HistoryFaultText(code) + " (" + what + ")";
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_off.load()) return;
        m_offReason = reason;
        // Only a file SQLite finds corrupt or not a database counts as damaged; a lock or a full
        // disk does not.
        m_offDamaged = (code & 0xff) == SQLITE_NOTADB || (code & 0xff) == SQLITE_CORRUPT;
        m_off = true;
        // The cleared items count as handled, so a flush waiting for them returns.
        m_doneSeq += m_queue.size();
        m_queue.clear();
    }
    m_batchDone.notify_all();
    qCWarning(lcHistory, "history off for this run: %s: %s", m_options.path.c_str(),
              reason.c_str());
    // Called after the mutex is released, so the callback may call offReason without deadlock.
    if (m_onOff) m_onOff(reason);
}

bool HistoryWriter::openDatabase() {
    // Allocated before any check, so run can delete it whatever the outcome.
    m_db = new Db;
    // Setting aside happens only when the file exists; otherwise a new file is simply created.
    if (!m_options.setAsideDate.empty() && ::access(m_options.path.c_str(), F_OK) == 0) {
        const std::string aside = SetAsideHistoryFile(m_options.path, m_options.setAsideDate);
        if (aside.empty()) {
            goOff("the damaged file cannot be set aside", SQLITE_CANTOPEN);
            return false;
        }
        qCInfo(lcHistory, "history: the damaged file is kept as %s", aside.c_str());
    }
    SqliteDb& db = m_db->db;
    if (!db.open(m_options.path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                 m_options.busyTimeoutMs)) {
        goOff("open: " + db.error(), SQLITE_CANTOPEN);
        return false;
    }
    // A connection opened for read-write can still be read-only when the file or its folder is not
    // writable.
    if (sqlite3_db_readonly(db.get(), "main") == 1) {
        goOff("opened read-only", SQLITE_READONLY);
        return false;
    }
    // Reading the header first tells a damaged or foreign file apart before anything is written.
    {
        // The query reads the schema, so a corrupt or foreign file fails here with its own code.
        SqliteStmt check(db.get(), "SELECT count(*) FROM sqlite_master");
        if (!check.ok() || check.step() != SQLITE_ROW) {
            goOff("read: " + db.error(), db.errorCode());
            return false;
        }
    }
    // A file from a newer program is left exactly as it is.
    if (HistoryVersion(db.get()) > kHistorySchemaVersion) {
        goOff("schema version " + std::to_string(HistoryVersion(db.get())) +
                  " is newer than this program's",
              SQLITE_ERROR);
        return false;
    }
    // A new file reuses the space of removed sessions and gives it back (see retention). This
    // must come first: once the write-ahead log is set, the header is written and the setting no
    // longer changes the file (`qxhistory compact` converts an older file).
    if (HistoryVersion(db.get()) == 0) db.exec("PRAGMA auto_vacuum=INCREMENTAL");
    {
        SqliteStmt wal(db.get(), "PRAGMA journal_mode=WAL");
        if (!wal.ok() || wal.step() != SQLITE_ROW || wal.bytesAt(0) != "wal") {
            goOff("write-ahead log: " + db.error(), db.errorCode());
            return false;
        }
    }
    // In WAL mode NORMAL keeps every committed batch across a crash of the program.
    db.exec("PRAGMA synchronous=NORMAL");
    // The writer appends at the ends of its tables and touches few pages per batch: a small page
    // cache (256 KiB, not the default 2 MB) costs it nothing measurable and keeps the program
    // small.
    db.exec("PRAGMA cache_size=-256");
    // Once the file reaches this size, a write fails with SQLITE_FULL, which goOff reports as a
    // full disk.
    if (m_options.maxPageCount > 0) {
        const std::string limit = "PRAGMA max_page_count=" + std::to_string(m_options.maxPageCount);
        db.exec(limit.c_str());
    }
    std::string error;
    if (!MigrateHistory(db.get(), &error)) {
        // A version still newer than this program's after migration is reported as
        // SQLITE_CANTOPEN; any other failure keeps the connection's code.
        goOff(error,
              HistoryVersion(db.get()) > kHistorySchemaVersion ? SQLITE_CANTOPEN : db.errorCode());
        return false;
    }
    // A nonzero nowMs replaces the clock, so retention can run against a fixed time.
    const std::int64_t now = m_options.nowMs
                                 ? m_options.nowMs
                                 : std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::system_clock::now().time_since_epoch())
                                       .count();
    // The lock file sits next to the database. If it cannot be opened, the descriptor stays -1 and
    // the writer acts as if it were not alone.
    m_db->writersLock =
        ::open(HistoryWritersLockPath(m_options.path).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Non-blocking: if any other writer holds its shared lock, this fails at once instead of
    // waiting.
    const bool alone = m_db->writersLock >= 0 && ::flock(m_db->writersLock, LOCK_EX | LOCK_NB) == 0;
    // Alone, every session without an end was left by a run that could not end it; with another
    // program recording, one of them is its session and all are left as they are.
    if (alone && !CloseUnendedHistorySessions(db.get(), &error)) {
        goOff("ending earlier sessions: " + error, db.errorCode());
        return false;
    }
    // Retention runs whether or not another writer is present.
    if (!ApplyHistoryRetention(db.get(), m_options.retention, now, &error)) {
        goOff("retention: " + error, db.errorCode());
        return false;
    }
    // Downgrading to shared after the cleanup lets other writers run alongside, while none of them
    // can get the exclusive lock and end this run's sessions.
    if (m_db->writersLock >= 0) ::flock(m_db->writersLock, LOCK_SH);
    // Prepared once and reused for every batch. run resets the statement and clears its bindings,
    // so any parameter an event kind leaves unbound goes in as NULL.
    m_db->insertEvent = std::make_unique<SqliteStmt>(
        db.get(),
        "INSERT INTO events(session_id, ts_ms, kind, nick, text, gift, count, value, number)"
        " VALUES(?,?,?,?,?,?,?,?,?)");
    m_db->insertSession = std::make_unique<SqliteStmt>(
        db.get(),
        "INSERT INTO sessions(host_number, host_uid, room_id, channel_id, host_nick, started_ms)"
        " VALUES(?,?,?,?,?,?)");
    m_db->endSession =
        std::make_unique<SqliteStmt>(db.get(), "UPDATE sessions SET ended_ms=? WHERE id=?");
    // COALESCE keeps the session's first follower count, while followers_end takes each new one.
    m_db->followers = std::make_unique<SqliteStmt>(
        db.get(),
        "UPDATE sessions SET followers_start=COALESCE(followers_start, ?), followers_end=?"
        " WHERE id=?");
    // Keeps one row per session and minute; each chat raises its count by one.
    m_db->chatMinute = std::make_unique<SqliteStmt>(
        db.get(),
        "INSERT INTO chat_minutes(session_id, minute, chats) VALUES(?,?,1)"
        " ON CONFLICT(session_id, minute) DO UPDATE SET chats=chats+1");
    m_db->chatter = std::make_unique<SqliteStmt>(
        db.get(), "INSERT OR IGNORE INTO chatters(session_id, nick) VALUES(?,?)");
    // excluded is the row that failed to insert, so its count and value are added to the running
    // totals.
    m_db->giftTotal = std::make_unique<SqliteStmt>(
        db.get(),
        "INSERT INTO gift_totals(session_id, nick, gift, count, value, events)"
        " VALUES(?,?,?,?,?,1) ON CONFLICT(session_id, nick, gift) DO UPDATE SET"
        " count=count+excluded.count, value=value+excluded.value, events=events+1");
    // A failed prepare leaves its statement not ok, and any one of them turns the history off.
    if (!m_db->insertEvent->ok() || !m_db->insertSession->ok() || !m_db->endSession->ok() ||
        !m_db->followers->ok() || !m_db->chatMinute->ok() || !m_db->chatter->ok() ||
        !m_db->giftTotal->ok()) {
        goOff("prepare: " + db.error(), db.errorCode());
        return false;
    }
    qCInfo(lcHistory, "history on: %s", m_options.path.c_str());
    return true;
}

// Writes the batch as one transaction and stops at the first failed step, rolling back so that
// nothing from the batch is kept.
bool HistoryWriter::writeBatch(std::deque<Item>& batch) {
    Db& d = *m_db;
    // IMMEDIATE takes the write lock at the start, so a file held by another writer fails here,
    // after the busy time-out, before any row is written.
    if (!d.db.exec("BEGIN IMMEDIATE")) {
        goOff("begin: " + d.db.error(), d.db.errorCode());
        return false;
    }
    std::uint64_t events = 0;
    for (Item& item : batch) {
        int rc = SQLITE_DONE;
        if (item.type == Item::Start) {
            const HistorySessionStart& s = item.session;
            SqliteStmt& q = *d.insertSession;
            q.bindInt(1, s.hostNumber), q.bindInt(2, s.hostUid), q.bindInt(3, s.roomId);
            q.bindInt(4, s.channelId), q.bindBlob(5, s.hostNick), q.bindInt(6, s.startedMs);
            rc = q.run();
            // Events in this and later batches are filed under this row until an End arrives.
            d.session = sqlite3_last_insert_rowid(d.db.get());
            // Published to other threads through the atomic.
            m_currentSession = d.session;
        } else if (item.type == Item::End) {
            // An end with no open session writes nothing.
            if (d.session == 0) continue;
            SqliteStmt& q = *d.endSession;
            q.bindInt(1, item.event.tsMs), q.bindInt(2, d.session);
            rc = q.run();
            // Events after this, up to the next Start, are skipped.
            d.session = 0;
        } else {
            if (d.session == 0) continue;  // outside a session: nothing to file it under
            const HistoryEvent& e = item.event;
            SqliteStmt& q = *d.insertEvent;
            q.bindInt(1, d.session), q.bindInt(2, e.tsMs), q.bindInt(3, static_cast<int>(e.kind));
            switch (e.kind) {
                case HistoryKind::Chat:
                    q.bindBlob(4, e.nick), q.bindBlob(5, e.text);
                    break;
                case HistoryKind::Gift:
                    q.bindBlob(4, e.nick), q.bindBlob(6, e.gift), q.bindInt(7, e.count);
                    q.bindInt(8, e.value);
                    break;
                case HistoryKind::Entry:
                    q.bindBlob(4, e.nick);
                    break;
                // Kinds other than chat, gift and entry carry only number.
                default:
                    q.bindInt(9, e.number);
                    break;
            }
            rc = q.run();
            // Counted even if the step failed; a failure returns before m_written is updated.
            ++events;
            if (rc == SQLITE_DONE && e.kind == HistoryKind::Chat) {
                SqliteStmt& m = *d.chatMinute;
                // Integer division gives the minute since the epoch: a tsMs of 125000 falls in
                // minute 2.
                m.bindInt(1, d.session), m.bindInt(2, e.tsMs / 60000);
                rc = m.run();
                if (rc == SQLITE_DONE) {
                    SqliteStmt& c = *d.chatter;
                    c.bindInt(1, d.session), c.bindBlob(2, e.nick);
                    rc = c.run();
                }
            }
            if (rc == SQLITE_DONE && e.kind == HistoryKind::Gift) {
                SqliteStmt& g = *d.giftTotal;
                g.bindInt(1, d.session), g.bindBlob(2, e.nick), g.bindBlob(3, e.gift);
                g.bindInt(4, e.count), g.bindInt(5, e.value);
                rc = g.run();
            }
            if (rc == SQLITE_DONE && e.kind == HistoryKind::Follow) {
                SqliteStmt& f = *d.followers;
                f.bindInt(1, e.number), f.bindInt(2, e.number), f.bindInt(3, d.session);
                rc = f.run();
            }
        }
        // The connection's code and message are read before ROLLBACK replaces them.
        if (rc != SQLITE_DONE) {
            const int code = d.db.errorCode();
            const std::string error = d.db.error();
            d.db.exec("ROLLBACK");
            goOff("write: " + error, code);
            return false;
        }
    }
    if (!d.db.exec("COMMIT")) {
        const int code = d.db.errorCode();
        const std::string error = d.db.error();
        d.db.exec("ROLLBACK");
        goOff("commit: " + error, code);
        return false;
    }
    // Counts only events written; starts, ends and skipped items are left out.
    m_written += events;
    ++m_batches;
    return true;
}

void HistoryWriter::run() {
    // Opened on this thread, the only one that uses the connection.
    const bool open = openDatabase();
    std::uint64_t droppedTold = 0;
    std::unique_lock<std::mutex> lock(m_mutex);
    // Set even when opening failed (the history is then off), so flush does not wait for a file
    // that will never open.
    m_ready = true;
    m_batchDone.notify_all();
    for (;;) {
        // Wakes on new items or on stop; a stop with items still queued writes them first.
        m_wake.wait(lock, [&] { return m_stop || !m_queue.empty(); });
        if (m_queue.empty() && m_stop) break;
        // Gather for up to one batch time after the first item arrived, unless told to stop.
        // Counted from its arrival, not from now: what came in while the last batch was being
        // written has waited that long already.
        const auto deadline = m_firstQueuedAt + std::chrono::milliseconds(m_options.batchMs);
        m_wake.wait_until(lock, deadline, [&] { return m_stop || m_flushAsked; });
        m_flushAsked = false;
        std::deque<Item> batch;
        // The swap takes the whole queue in constant time and leaves it empty, so push keeps
        // queueing while the lock is released.
        batch.swap(m_queue);
        // The disk write happens without the lock, so callers of push never wait for it.
        lock.unlock();
        // If the file never opened or the history went off, the batch is discarded but still
        // counted below.
        if (open && !m_off.load()) writeBatch(batch);
        lock.lock();
        // Written and discarded items both count as handled; this is the count flush waits on.
        m_doneSeq += batch.size();
        m_batchDone.notify_all();
        const std::uint64_t dropped = m_dropped.load();
        // The total dropped so far is logged once each time it grows.
        if (dropped != droppedTold) {
            qCWarning(lcHistory, "history: the disk is not keeping up; %llu room events dropped",
                      static_cast<unsigned long long>(dropped));
            droppedTold = dropped;
        }
    }
    lock.unlock();
    // A program that ends in a room ends the session with it.
    if (open && !m_off.load() && m_db->session != 0) {
        std::deque<Item> last(1);
        last[0].type = Item::End;
        last[0].event.tsMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
        writeBatch(last);
    }
    // Destroys the statements, closes the connection and releases the writers lock.
    delete m_db;
    m_db = nullptr;
}
