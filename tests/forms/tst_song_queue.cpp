// The song-request queue: merging by title, first-come and round-robin order, played and removed
// rows.

#include "forms/song_queue.h"

#include <QTest>

#include <vector>

namespace {

// One step: 'a' a request (title, nick), 'p' mark played, 'r' remove (title folded by the queue).
struct Step {
    // Any op other than 'a' or 'p' is treated as a remove by the loop in order(), so only 'a', 'p'
    // and 'r' should be used.
    char op;
    const char* title;
    // Read only for 'a' steps; 'p' and 'r' steps pass "" because they look rows up by title key
    // alone.
    const char* nick;
};

// The titles and nicknames include CJK and full-width characters, so literals are decoded as UTF-8
// rather than Latin-1.
QString u(const char* s) { return QString::fromUtf8(s); }

// "title×askers" per row, played rows with a leading "~".
QStringList render(const SongQueue& q) {
    // Each case compares this whole list, so the row order, the played marker and the asker count
    // are all checked at once.
    QStringList out;
    for (const SongRequest& r : q.rows())
        out << QStringLiteral("%1%2×%3")
                   .arg(r.played ? QStringLiteral("~") : QString(), r.title)
                   .arg(r.askerCount());
    return out;
}

}  // namespace

class TestSongQueue : public QObject {
    Q_OBJECT

private slots:
    void order();
    void firstAskerAndTitle();
    void titleOfKeyword();
};

void TestSongQueue::order() {
    using O = SongQueue::Order;
    // The expected list gives every row in queue order, so a single mismatch anywhere fails the
    // case.
    struct Case {
        const char* name;
        O order;
        std::vector<Step> steps;
        QStringList expected;
    };
    // Viewer A asks twice before B and C ask once. First-come keeps the asking order, while
    // round-robin must give A1, B1, C1, A2, B2, one song per viewer per round.
    const std::vector<Step> rr = {
        {'a', "A1", "A"}, {'a', "A2", "A"}, {'a', "B1", "B"}, {'a', "C1", "C"}, {'a', "B2", "B"}};
    // The base is taken by value, so the shared rr list stays unchanged and each case gets its own
    // copy with extra steps appended.
    auto with = [](std::vector<Step> base, std::vector<Step> more) {
        base.insert(base.end(), more.begin(), more.end());
        return base;
    };
    // Merging is expected to trim and fold ASCII case only. " x " joins "X", and v5's repeat adds
    // no asker, giving X×5. Full-width "ＨＥＬＬＯ" stays its own row. The shown title is the first
    // asker's ("Hello", not "HELLO"), except after a played song is asked again, when it becomes
    // the new request's, as in "x×1".
    const Case cases[] = {
        {"five viewers, one title",
         O::FirstCome,
         {{'a', "X", "v1"},
          {'a', "X", "v2"},
          {'a', " x ", "v3"},
          {'a', "X", "v4"},
          {'a', "X", "v5"},
          {'a', "X", "v5"}},  // a repeat by v5 does not add
         {u("X×5")}},
        {"case folding and trimming merge",
         O::FirstCome,
         {{'a', "Hello", "a"}, {'a', "  HELLO", "b"}, {'a', "ＨＥＬＬＯ", "c"}},
         {u("Hello×2"), u("ＨＥＬＬＯ×1")}},
        {"blank titles are no songs", O::FirstCome, {{'a', "  ", "a"}, {'a', "", "b"}}, {}},
        {"first-come", O::FirstCome, rr, {u("A1×1"), u("A2×1"), u("B1×1"), u("C1×1"), u("B2×1")}},
        {"round-robin", O::RoundRobin, rr, {u("A1×1"), u("B1×1"), u("C1×1"), u("A2×1"), u("B2×1")}},
        {"round-robin, A1 played: moves down, the rest keep their order",
         O::RoundRobin,
         with(rr, {{'p', "A1", ""}}),
         {u("B1×1"), u("C1×1"), u("A2×1"), u("B2×1"), u("~A1×1")}},
        {"round-robin, A1 removed: the rest keep their order",
         O::RoundRobin,
         with(rr, {{'r', "A1", ""}}),
         {u("B1×1"), u("C1×1"), u("A2×1"), u("B2×1")}},
        {"first-come, C1 played then A2 removed",
         O::FirstCome,
         with(rr, {{'p', "C1", ""}, {'r', "A2", ""}}),
         {u("A1×1"), u("B1×1"), u("B2×1"), u("~C1×1")}},
        {"played rows run in the order played",
         O::FirstCome,
         with(rr, {{'p', "B2", ""}, {'p', "a1", ""}}),
         {u("A2×1"), u("B1×1"), u("C1×1"), u("~B2×1"), u("~A1×1")}},
        {"a removed title asked again comes back at the end",
         O::FirstCome,
         {{'a', "X", "a"}, {'a', "Y", "b"}, {'r', "x", ""}, {'a', "X", "c"}},
         {u("Y×1"), u("X×1")}},
        {"a played song asked for again waits again, at the end",
         O::FirstCome,
         {{'a', "X", "a"}, {'a', "Y", "b"}, {'p', "x", ""}, {'a', "X", "c"}},
         {u("Y×1"), u("X×1")}},
        {"its first asker may ask for a played song again",
         O::FirstCome,
         {{'a', "X", "a"}, {'a', "Y", "b"}, {'p', "X", ""}, {'a', " x", "a"}},
         {u("Y×1"), u("x×1")}},
        {"round-robin: a played song asked for again takes its new asker's next round",
         O::RoundRobin,
         with(rr, {{'p', "A1", ""}, {'a', "A1", "C"}}),
         {u("B1×1"), u("C1×1"), u("A2×1"), u("B2×1"), u("A1×1")}},
        {"a second asker keeps the row's place",
         O::RoundRobin,
         {{'a', "A1", "A"}, {'a', "A2", "A"}, {'a', "B1", "B"}, {'a', "A2", "B"}},
         {u("A1×1"), u("B1×1"), u("A2×2")}},
    };
    // Each case gets a fresh queue with its order set before any step, so no state carries over
    // between cases.
    for (const Case& c : cases) {
        SongQueue q;
        q.setOrder(c.order);
        // Played and remove steps go through titleKey, so "a1" and "x" reach rows added as "A1"
        // and "X". A false return, meaning the key was not found or the row was already played,
        // fails the case.
        for (const Step& s : c.steps) {
            if (s.op == 'a')
                q.add(u(s.title), u(s.nick));
            else if (s.op == 'p')
                QVERIFY2(q.markPlayed(SongQueue::titleKey(u(s.title))), c.name);
            else
                QVERIFY2(q.remove(SongQueue::titleKey(u(s.title))), c.name);
        }
        // The failure message carries the case name and the list actually rendered.
        QVERIFY2(render(q) == c.expected,
                 qPrintable(u(c.name) + QStringLiteral(": ") + render(q).join(u(", "))));
    }
}

// The title is stored trimmed. add() returns false when the same viewer asks again, and
// markPlayed() returns false on a row already played. Asking again after play resets the askers to
// the new viewer only.
void TestSongQueue::firstAskerAndTitle() {
    SongQueue q;
    QVERIFY(q.add(u(" 晴天 "), u("小明")));
    QVERIFY(q.add(u("晴天"), u("小红")));
    QVERIFY(!q.add(u("晴天"), u("小明")));
    const SongRequest* r = q.find(SongQueue::titleKey(u("晴天")));
    QVERIFY(r);
    QCOMPARE(r->title, u("晴天"));
    QCOMPARE(r->firstBy, u("小明"));
    QCOMPARE(r->askers, (QStringList{u("小明"), u("小红")}));
    QVERIFY(q.markPlayed(r->key));
    QVERIFY(!q.markPlayed(SongQueue::titleKey(u("晴天"))));  // already played
    // Asked for again: waiting, with its new asker first.
    QVERIFY(q.add(u("晴天"), u("小刚")));
    r = q.find(SongQueue::titleKey(u("晴天")));
    QVERIFY(r && !r->played);
    QCOMPARE(r->firstBy, u("小刚"));
    QCOMPARE(r->askers, QStringList{u("小刚")});
    QVERIFY(q.markPlayed(r->key));
    // "nothing" matches no row, so remove() is expected to report false rather than succeed.
    QVERIFY(!q.remove(u("nothing")));
    // Clearing also resets round-robin rounds, so the next two viewers' songs come out in asking
    // order.
    q.clear();
    QCOMPARE(q.size(), 0);
    // After clearing, rounds start again: the first song of each viewer comes first.
    q.setOrder(SongQueue::Order::RoundRobin);
    q.add(u("A"), u("a"));
    q.add(u("B"), u("b"));
    QCOMPARE(render(q), (QStringList{u("A×1"), u("B×1")}));
}

// The 《》 brackets and the spaces inside them are stripped. Empty brackets give a null QString, and
// a comma inside stays part of the title.
void TestSongQueue::titleOfKeyword() {
    QCOMPARE(SongQueue::titleOf(u("《 晴天 》")), u("晴天"));
    QCOMPARE(SongQueue::titleOf(u("《》")), QString());
    QCOMPARE(SongQueue::titleOf(u("《a,b》")), u("a,b"));
}

QTEST_MAIN(TestSongQueue)
#include "tst_song_queue.moc"
