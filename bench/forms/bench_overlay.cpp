// The overlay under chat load, offscreen, in one run:
//   1. saturation: rendered chat lines per second when far more arrive than can be drawn;
//   2. steady load: none (the floor, at most 10 s), then 200, then 1,000 chat messages a second
//      for N seconds each (default 60) from another thread, each pushed into the room feed as the
//      link thread does, while a 5 ms probe timer measures how late the GUI thread is (p99,
//      worst) and the process's CPU time is taken; the waiting sleeps in the event loop, so that
//      CPU time is the overlay's (and the producer thread's, printed apart);
//   3. a burst of 1,000 messages at once, with the same probe;
//   x. a storm of 10,000 messages at once, same probe, and the time from the last push until the
//      last line is in the view (lines the 500-line clear removes before painting are passed
//      over; how many were inserted is printed);
//   4. the naive baseline: one QTextEdit::append(html) per message, same messages, same queue.
// Usage: bench_overlay [steady seconds] [phases: any of s t b x n, default all]
// With QX_BENCH_HISTORY=1 the history store records every message as well, as in the program.
// (QT_QPA_PLATFORM=offscreen is set when unset)
#include "core/assistant_logic.h"
#include "feed/room_events.h"
#include "feed/room_feed.h"
#include "forms/qmainform.h"
#include "history/history_store.h"
#include "netpacket/packet_public_chat.h"
#include "richview/rich_text_edit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <thread>
#include <time.h>
#include <vector>

namespace {

struct Sample {
    const char* nick;
    const char* text;
    int wealth;
    int badge;
    const char* badgeName;
};

const Sample kSamples[] = {
    {"夜空中最亮的星", "主播今天状态不错[emts]_sys_12[/emts]", 12, 5, "星粉"},
    {"奶茶续命", "[emts]_qx_3[/emts]来了来了", 20, 0, ""},
    {"打野小能手", "求带上分[emts]_sys_40[/emts][emts]_sys_41[/emts]", 3, 12, "小星星"},
    {"追梦少年", "刚下班就来看直播，这波操作666，主播今天播到几点呀", 8, 0, ""},
    {"甜甜圈", "@上分秘籍@ 这波操作666", 30, 19, "宝贝"},
    {"路人甲", "点歌《晴天》", 1, 0, ""},
    {"星河漫步", "1", 15, 2, "星粉"},
    {"风一样的男子", "晚上好呀[emts]_fable_#003[/emts]", 40, 27, "小星星"},
};

std::unique_ptr<netpacket::PacketPublicChat> MakePacket(int i) {
    const Sample& s = kSamples[i % (sizeof(kSamples) / sizeof(kSamples[0]))];
    auto p = std::make_unique<netpacket::PacketPublicChat>();
    p->nicknames = {s.nick};
    p->contents = {s.text};
    p->wealthLevels = {s.wealth};
    p->badgeLevels = {s.badge};
    p->badgeNames = {s.badgeName};
    p->vipChatTypes = {i % 3 == 0 ? 1 : 0};
    p->vipLabel = "游戏";
    p->clientTypes = {1001};
    p->nobleLevels = {i % 5 == 0 ? 50 : 0};
    p->guardLevels = {i % 7 == 0 ? 3 : 0};
    p->horseIds = {i % 4 == 0 ? 450 : 0};
    p->horseVariants = {0};
    return p;
}

QString NaiveHtml(int i) {
    const Sample& s = kSamples[i % (sizeof(kSamples) / sizeof(kSamples[0]))];
    return QStringLiteral(
               "<img src=\":/assistant/wealth/%1@2x.png\"> <span "
               "style=\"color:#539dd2\">%2：</span>"
               "<span style=\"color:#ffffff\">%3</span> <img src=\":/emotions/sys/12.gif\">")
        .arg(s.wealth)
        .arg(QString::fromUtf8(s.nick), QString::fromUtf8(s.text));
}

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Lateness of a 5 ms timer on the GUI thread, in milliseconds. Wall lateness includes the time
// other processes of a busy machine held the CPU; "own" lateness counts only the GUI thread's own
// CPU time between two ticks beyond the 5 ms period, which is what the overlay's work costs.
class StallProbe {
public:
    StallProbe() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const double cpu = ThreadCpuMs();
            if (m_last >= 0) {
                m_late.push_back(std::max(0.0, (now - m_last) / 1e6 - 5.0));
                m_own.push_back(std::max(0.0, cpu - m_lastCpu - 5.0));
            }
            m_last = now;
            m_lastCpu = cpu;
        });
    }
    void start() {
        m_late.clear();
        m_own.clear();
        m_last = -1;
        m_clock.start();
        m_timer.start();
    }
    static double Percentile(std::vector<double> v, double p) {
        if (v.empty()) return 0;
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
    }
    QString report() const {
        return QStringLiteral("wall p99 %1 ms, worst %2 ms; own work p99 %3 ms, worst %4 ms")
            .arg(Percentile(m_late, 0.99), 0, 'f', 2)
            .arg(Percentile(m_late, 1.0), 0, 'f', 2)
            .arg(Percentile(m_own, 0.99), 0, 'f', 2)
            .arg(Percentile(m_own, 1.0), 0, 'f', 2);
    }
    void stop() { m_timer.stop(); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = -1;
    double m_lastCpu = 0;
    std::vector<double> m_late;
    std::vector<double> m_own;
};

// Runs the GUI thread's event loop until done() holds or timeoutMs pass. The condition is looked
// at after every batch the feed hands out (the overlay has written its lines by then) and on a
// 20 ms timer for conditions that no batch changes. Between events the thread sleeps in the loop,
// so the process's CPU time is the overlay's work, not the waiting.
class Waiter : public RoomFeedSubscriber {
public:
    explicit Waiter(RoomFeed& feed) : m_feed(feed) { m_feed.Subscribe(this); }
    ~Waiter() override { m_feed.Unsubscribe(this); }

    void waitUntil(const std::function<bool()>& done, int timeoutMs = 600000) {
        if (done()) return;
        QEventLoop loop;
        m_check = [&] {
            if (done()) loop.quit();
        };
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [this] { m_check(); });
        poll.start(20);
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
        m_check = nullptr;
    }
    // Lets the event loop run for the given time.
    static void runFor(int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }

    // GUI thread, after the overlay (subscribed earlier) has taken the batch.
    void onRoomEvent(const RoomEventPtr&) override {}
    void onRoomBatchEnd() override {
        if (m_check) m_check();
    }

private:
    RoomFeed& m_feed;
    std::function<void()> m_check;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir appdata;
    qputenv("APPDATA", appdata.path().toUtf8());
    QApplication app(argc, argv);
    const int steadySeconds = argc > 1 ? std::max(1, atoi(argv[1])) : 60;
    const QString phases = argc > 2 ? QString::fromLatin1(argv[2]) : QStringLiteral("stbxn");
    auto wants = [&phases](char c) { return phases.contains(QLatin1Char(c)); };

    // Packets travel as in the program: pushed into the feed from another thread, handed to the
    // overlay on this one.
    RoomFeed feed;
    QMainForm form(&feed);
    QTemporaryDir historyDir;
    std::unique_ptr<RoomEvents> events;
    std::unique_ptr<HistoryStore> history;
    if (qEnvironmentVariableIntValue("QX_BENCH_HISTORY")) {
        events = std::make_unique<RoomEvents>(&feed, GiftLookup());
        history = std::make_unique<HistoryStore>(historyDir.filePath(QStringLiteral("h.sqlite3")));
        history->attach(events.get());
        events->TellSessionStarted(RoomSession());
        std::printf("history: recording into %s\n", qPrintable(history->path()));
    }
    form.show();
    QCoreApplication::processEvents();
    Waiter waiter(feed);  // subscribed after the overlay: sees each batch once it is written
    auto written = [&form] { return form.chatLinesWritten(); };

    // 1. Saturation: 20,000 messages queued from another thread as fast as it can post them.
    auto postFromThread = [&feed](int count, int offset) {
        std::thread producer([&feed, count, offset] {
            for (int i = 0; i < count; ++i) feed.Push(0x0203, 0x8011, MakePacket(offset + i));
        });
        return producer;
    };
    const int saturationCount = 20000;
    double ourRate = 0;
    if (wants('s')) {
        const int start = written();
        const double cpu0 = ThreadCpuMs();
        QElapsedTimer t;
        t.start();
        std::thread producer = postFromThread(saturationCount, 0);
        waiter.waitUntil([&] { return written() - start >= saturationCount; });
        producer.join();
        const double seconds = t.nsecsElapsed() / 1e9;
        ourRate = (written() - start) / seconds;
        const double cpuSeconds = (ThreadCpuMs() - cpu0) / 1e3;
        std::printf(
            "saturation: %d chat lines in %.3f s = %.0f lines/s "
            "(%.0f lines per second of GUI-thread CPU)\n",
            written() - start, seconds, ourRate, (written() - start) / cpuSeconds);
        std::fflush(stdout);
    }

    StallProbe probe;
    // 2. Steady load: none, then 200, then 1,000 messages a second, each pushed into the feed by a
    // producer thread that sleeps until the next one is due. Its own CPU time (making and pushing
    // packets, the link thread's share in the program) is printed apart from the process's.
    if (wants('t')) {
        // The floor under both figures: no messages, only the overlay and the probe's timer.
        {
            const int idleSeconds = std::min(steadySeconds, 10);
            const double cpu0 = CpuSeconds();
            QElapsedTimer wall;
            wall.start();
            probe.start();
            Waiter::runFor(idleSeconds * 1000);
            probe.stop();
            std::printf("idle for %d s: process CPU %.1f%% of one core (the probe's timer)\n",
                        idleSeconds, 100.0 * (CpuSeconds() - cpu0) / (wall.nsecsElapsed() / 1e9));
            std::fflush(stdout);
        }
        for (const int rate : {200, 1000}) {
            std::atomic<bool> stop{false};
            std::atomic<double> producerMs{0};
            const int start = written();
            const double cpu0 = CpuSeconds();
            QElapsedTimer wall;
            wall.start();
            probe.start();
            std::thread producer([&] {
                const double cpuStart = ThreadCpuMs();
                const auto period = std::chrono::microseconds(1'000'000 / rate);
                auto next = std::chrono::steady_clock::now();
                for (int i = 0; !stop; ++i) {
                    next += period;
                    std::this_thread::sleep_until(next);
                    feed.Push(0x0203, 0x8011, MakePacket(i));
                }
                producerMs = ThreadCpuMs() - cpuStart;
            });
            Waiter::runFor(steadySeconds * 1000);
            stop = true;
            producer.join();
            waiter.waitUntil([&] { return feed.pendingCount() == 0; });
            probe.stop();
            const double seconds = wall.nsecsElapsed() / 1e9;
            const double cpu = CpuSeconds() - cpu0;
            std::printf(
                "steady %d/s for %d s: %d lines, process CPU %.1f%% of one core "
                "(producer thread %.1f%%)\n"
                "  GUI stall: %s\n",
                rate, steadySeconds, written() - start, 100.0 * cpu / seconds,
                100.0 * producerMs / 1e3 / seconds, qPrintable(probe.report()));
            std::fflush(stdout);
        }
    }

    // 3. A burst of 1,000 at once.
    if (wants('b')) {
        const int start = written();
        probe.start();
        Waiter::runFor(50);
        std::thread producer = postFromThread(1000, 7);
        producer.join();
        waiter.waitUntil([&] { return written() - start >= 1000; });
        Waiter::runFor(50);
        probe.stop();
        std::printf("burst of 1000:\n  GUI stall: %s\n", qPrintable(probe.report()));
        std::fflush(stdout);
    }

    // x. A storm of 10,000 at once (a gift storm's worth of lines).
    if (wants('x')) {
        const int count = 10000;
        const int start = written();
        const int inserted0 = form.chatLinesInserted();
        probe.start();
        Waiter::runFor(50);
        QElapsedTimer sincePushed;
        std::thread producer = postFromThread(count, 11);
        producer.join();
        sincePushed.start();
        waiter.waitUntil([&] { return written() - start >= count; });
        const double lastLineMs = sincePushed.nsecsElapsed() / 1e6;
        Waiter::runFor(50);
        probe.stop();
        std::printf(
            "storm of %d: last line in the view %.1f ms after the last push; %d lines inserted\n"
            "  GUI stall: %s\n",
            count, lastLineMs, form.chatLinesInserted() - inserted0, qPrintable(probe.report()));
        std::fflush(stdout);
    }

    // 4. Baseline: one QTextEdit::append(html) per message, each in its own queued call.
    if (wants('n')) {
        QTextEdit naive;
        naive.resize(280, 305);
        naive.show();
        QCoreApplication::processEvents();
        const int count = 2000;
        std::atomic<int> done{0};
        QEventLoop loop;
        QElapsedTimer t;
        t.start();
        std::thread producer([&] {
            for (int i = 0; i < count; ++i)
                QMetaObject::invokeMethod(
                    &naive,
                    [&, i] {
                        naive.append(NaiveHtml(i));
                        if (++done == count) loop.quit();
                    },
                    Qt::QueuedConnection);
        });
        loop.exec();
        producer.join();
        const double seconds = t.nsecsElapsed() / 1e9;
        const double rate = count / seconds;
        // Same arrival path and same machine load as the saturation phase.
        std::printf(
            "baseline QTextEdit::append(html): %d lines in %.3f s = %.0f lines/s; "
            "overlay is %.1f times as fast\n",
            count, seconds, rate, ourRate / rate);
    }
    return 0;
}
