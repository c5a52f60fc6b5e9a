// The history store under load, in one run:
//   1. steady: R room events a second (default 1,000) for N seconds (default 60) handed to the
//      store from a timer on the main thread, as the GUI thread does; prints the CPU time of the
//      writer thread and of the whole process as a share of one core, and the batches written.
//      The waiting sleeps in the event loop.
//   2. growth: one hour at 200 events a second (720,000 events of the usual mix, stamped an
//      hour apart, written as fast as the writer goes): the file's size per hour.
//   3. recap: a 4-hour session at 200 events a second (2,880,000 events), then the time the
//      recap's queries take on a fresh connection (median of 5).
// Usage: history_bench [seconds] [rate] [phases: any of s g r, default all]
#include "feed/room_events.h"
#include "history/history_recap.h"
#include "history/history_store.h"
#include "history/history_writer.h"
#include "history/sqlite_db.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

const char* const kNicks[] = {"快乐的小鱼", "风一样的男子", "追梦少年", "甜甜圈",        "夜猫子",
                              "星河漫步",   "一只小可爱",   "王者归来", "北方的狼",      "柠檬不萌",
                              "吃瓜群众",   "路人甲",       "隔壁老王", "梦里花落知多少"};
const char* const kTexts[] = {"主播好厉害",
                              "这波操作666",
                              "哈哈哈哈哈",
                              "来了来了",
                              "主播今天状态不错，这局必胜",
                              "前排围观",
                              "能不能教一下出装[emts]_sys_12[/emts]",
                              "点歌《晴天》"};
const char* const kGifts[] = {"火箭", "鲜花", "跑车", "棒棒糖", "么么哒"};

// The mix qxsim sends: mostly chat, then entries, gifts, viewer and follower counts.
HistoryEvent MixEvent(std::mt19937& rng, std::int64_t ts) {
    HistoryEvent e;
    e.tsMs = ts;
    const int roll = int(rng() % 100);
    e.nick = kNicks[rng() % std::size(kNicks)];
    if (roll < 70) {
        e.kind = HistoryKind::Chat;
        e.text = kTexts[rng() % std::size(kTexts)];
    } else if (roll < 85) {
        e.kind = HistoryKind::Entry;
    } else if (roll < 95) {
        e.kind = HistoryKind::Gift;
        e.gift = kGifts[rng() % std::size(kGifts)];
        e.count = 1 + rng() % 10;
        e.value = e.count * 10;
    } else {
        e.kind = roll < 97 ? HistoryKind::Follow : HistoryKind::Viewers;
        e.nick.clear();
        e.number = 1000 + rng() % 500;
    }
    return e;
}

double processCpu() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

HistoryWriterOptions options(const QString& path) {
    HistoryWriterOptions o;
    o.path = path.toStdString();
    o.retention.days = 0;
    o.retention.maxBytes = 0;
    return o;
}

void steady(const QString& dir, int seconds, int rate) {
    HistoryStore store(options(dir + QStringLiteral("/steady.sqlite3")));
    RoomSession session;
    session.hostNumber = 10001;
    session.roomId = 5001;
    store.onSessionStarted(session);
    std::mt19937 rng(1);
    const int perTick = std::max(1, rate / 100);  // a tick every 10 ms
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    long long sent = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        for (int i = 0; i < perTick; ++i) {
            HistoryEvent e = MixEvent(rng, QDateTime::currentMSecsSinceEpoch());
            switch (e.kind) {  // through the store's own slots, as the room events arrive
                case HistoryKind::Chat: {
                    ChatLine line;
                    line.message.nickname = e.nick;
                    line.message.content = e.text;
                    store.onChatLine(line);
                    break;
                }
                case HistoryKind::Gift: {
                    RoomGift g;
                    g.fromNick = e.nick;
                    g.giftName = e.gift;
                    g.num = int(e.count);
                    g.unitPrice = 10;
                    store.onGift(g);
                    break;
                }
                case HistoryKind::Entry: {
                    RoomEntry en;
                    en.name = e.nick;
                    store.onEntry(en);
                    break;
                }
                case HistoryKind::Follow:
                    store.onFollowerCount(int(e.number));
                    break;
                default:
                    store.onViewerCount(int(e.number));
                    break;
            }
            ++sent;
        }
    });
    store.writer()->flush();
    const double writer0 = store.writer()->threadCpuSeconds();
    const double cpu0 = processCpu();
    QElapsedTimer wall;
    wall.start();
    tick.start(10);
    QTimer::singleShot(seconds * 1000, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    tick.stop();
    store.writer()->flush();
    const double elapsed = wall.elapsed() / 1000.0;
    const double writer = store.writer()->threadCpuSeconds() - writer0;
    const double cpu = processCpu() - cpu0;
    std::printf(
        "steady: %lld events in %.1f s (%.0f/s), %llu batches; writer thread %.2f %% of a "
        "core, whole process %.2f %%\n",
        sent, elapsed, sent / elapsed, static_cast<unsigned long long>(store.writer()->batches()),
        100.0 * writer / elapsed, 100.0 * cpu / elapsed);
}

// Writes `events` events of the mix, `rate` a second of stamped time, into a new file.
void fill(const QString& path, long long events, int rate) {
    HistoryWriter w(options(path), nullptr);
    HistorySessionStart s;
    s.hostNumber = 10001;
    s.roomId = 5001;
    s.startedMs = 1800000000000;
    w.startSession(s);
    std::mt19937 rng(2);
    for (long long i = 0; i < events; ++i) {
        w.add(MixEvent(rng, s.startedMs + i * 1000 / rate));
        if (i % 20000 == 0) w.flush();  // keeps the queue under its bound
    }
    w.endSession(s.startedMs + events * 1000 / rate);
}

void growth(const QString& dir) {
    const QString path = dir + QStringLiteral("/growth.sqlite3");
    QElapsedTimer t;
    t.start();
    fill(path, 200LL * 3600, 200);
    const qint64 size = QFileInfo(path).size() + QFileInfo(path + QStringLiteral("-wal")).size();
    std::printf(
        "growth: one hour at 200 events/s = 720,000 events -> %.1f MB (%.0f bytes an "
        "event), written in %.1f s\n",
        size / 1048576.0, double(size) / 720000, t.elapsed() / 1000.0);
}

void recap(const QString& dir) {
    const QString path = dir + QStringLiteral("/recap.sqlite3");
    QElapsedTimer t;
    t.start();
    fill(path, 200LL * 3600 * 4, 200);
    std::printf("recap: 2,880,000 events written in %.1f s, file %.1f MB\n", t.elapsed() / 1000.0,
                QFileInfo(path).size() / 1048576.0);
    std::vector<double> ms;
    HistoryRecap r;
    for (int i = 0; i < 5; ++i) {
        SqliteDb db;
        db.open(path.toStdString(), SQLITE_OPEN_READONLY);
        QElapsedTimer q;
        q.start();
        std::string error;
        LoadHistoryRecap(db.get(), 1, &r, &error);
        ms.push_back(q.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    std::printf(
        "recap: %lld chat messages, %lld gifts; the recap took %.0f ms (median of 5, "
        "worst %.0f ms)\n",
        static_cast<long long>(r.chatMessages), static_cast<long long>(r.giftEvents), ms[2], ms[4]);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const int rate = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1000;
    const std::string phases = argc > 3 ? argv[3] : "sgr";
    QTemporaryDir dir;
    if (phases.find('s') != std::string::npos) steady(dir.path(), seconds, rate);
    if (phases.find('g') != std::string::npos) growth(dir.path());
    if (phases.find('r') != std::string::npos) recap(dir.path());
    return 0;
}
