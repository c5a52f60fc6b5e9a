#pragma once
// The history's writer thread: takes sessions and events from a queue filled on any thread
// (the GUI thread, in the program) and writes them to the database with its own connection, one
// transaction per batch. A batch is written 250 ms after its first item arrived (or as soon as
// the write before it is done, when that took longer), so a crash loses at most what arrived in
// the last 250 ms and one write. The thread that queues never touches the disk.
//
// Faults (a damaged file, a lock held by another program, a read-only file or folder, a full
// disk, any failed write) turn the history off for the rest of the run: one log line, the queue
// is dropped, later items are ignored, the file is left as it is. When the disk stalls, at most
// `maxQueued` items wait in memory; later ones are dropped and counted in the log.

#include "history/history_event.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

struct HistoryRetention {
    int days = 90;  // sessions that started longer ago are removed; 0 keeps all
    std::int64_t maxBytes = 500LL << 20;  // oldest sessions removed until the file fits; 0 no cap
};

struct HistoryWriterOptions {
    std::string path;
    int batchMs = 250;
    std::size_t maxQueued = 200000;
    int busyTimeoutMs = 5000;
    // The largest the file may grow, in pages (as a full disk would stop it); 0: no limit.
    int maxPageCount = 0;
    HistoryRetention retention;
    std::int64_t nowMs = 0;  // for retention; 0: the clock
    // Non-empty: before opening, the writer thread sets the file aside under this date suffix
    // (SetAsideHistoryFile) and starts a new one.
    std::string setAsideDate;
};

class HistoryWriter {
public:
    // Runs on the writer thread, once, when the history goes off.
    using OffCallback = std::function<void(const std::string& reason)>;

    // Starts the thread, which opens (or creates) the file, migrates it and applies retention.
    HistoryWriter(HistoryWriterOptions options, OffCallback onOff);
    // Writes everything queued, ends an open session, then stops the thread.
    ~HistoryWriter();
    // The same, earlier; later items are ignored. Waits for the thread; idempotent.
    void close();
    HistoryWriter(const HistoryWriter&) = delete;
    HistoryWriter& operator=(const HistoryWriter&) = delete;

    // Any thread; never waits for the disk.
    void startSession(const HistorySessionStart& session);
    void endSession(std::int64_t endedMs);
    void add(HistoryEvent event);

    // Waits until everything queued before the call is written (or the history is off). For
    // tests and the benchmark; the GUI thread never calls it.
    void flush();

    bool isOff() const { return m_off.load(); }
    std::string offReason() const;
    // Whether the history went off because the file is damaged (a new one may be started).
    bool offDamaged() const { return m_offDamaged.load(); }
    std::uint64_t dropped() const { return m_dropped.load(); }
    std::uint64_t written() const { return m_written.load(); }
    std::uint64_t batches() const { return m_batches.load(); }
    // The row of the session being written (after flush(): of the last one started); 0 none yet.
    std::int64_t currentSession() const { return m_currentSession.load(); }
    // CPU time the writer thread has used so far, in seconds (for the benchmark).
    double threadCpuSeconds();

private:
    struct Item {
        enum Type { Start, Event, End } type = Event;
        HistoryEvent event;
        HistorySessionStart session;
    };
    void push(Item&& item);
    void run();  // the writer thread
    bool openDatabase();
    bool writeBatch(std::deque<Item>& batch);
    void goOff(const std::string& what, int code);

    const HistoryWriterOptions m_options;
    const OffCallback m_onOff;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;       // items arrived or stop asked
    std::condition_variable m_batchDone;  // a batch was handled
    std::deque<Item> m_queue;
    bool m_stop = false;
    bool m_flushAsked = false;                              // flush(): write what is queued now
    bool m_ready = false;                                   // the file is open (or the history off)
    std::chrono::steady_clock::time_point m_firstQueuedAt;  // when the queue last filled
    std::uint64_t m_queuedSeq = 0;                          // items queued so far
    std::uint64_t m_doneSeq = 0;  // items handled (written or dropped) so far
    std::atomic<bool> m_off{false};
    std::atomic<bool> m_offDamaged{false};
    std::string m_offReason;
    std::atomic<std::uint64_t> m_dropped{0};
    std::atomic<std::uint64_t> m_written{0};
    std::atomic<std::uint64_t> m_batches{0};
    std::atomic<std::int64_t> m_currentSession{0};
    struct Db;
    Db* m_db = nullptr;  // writer thread only
    std::thread m_thread;
};

// Every writer of the file at `path` holds a shared flock on this file for as long as it runs,
// so one that gets it exclusively knows no other program is recording into the file (the lock of
// a program that crashed went with it).
std::string HistoryWritersLockPath(const std::string& path);

// The reason text for a SQLite result code, as the log line and the recap window show it.
std::string HistoryFaultText(int sqliteCode);

// Renames a damaged history file (and its -wal and -shm files) to PATH.YYYY-MM-DD (then -2, -3 ...)
// so that a new one can be started; never overwrites. Returns the new name, or empty on failure.
std::string SetAsideHistoryFile(const std::string& path, const std::string& dateText);
