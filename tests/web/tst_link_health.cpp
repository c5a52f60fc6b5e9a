// The link-health state machine: sequences of events against the state, the retry wait and the
// next step with its server.
#include "web/link_health.h"

#include <QTest>

#include <cstdint>
#include <vector>

namespace {

enum class Ev {
    Wanted,
    ConnectOk,
    Dropped,
    Refused,
    LookupSlow,
    OffAir,
    Live,
    Joined,
    JoinRefused,
    Probe,
    ProbeUnanswered,
    Frame,
    Logout
};

using S = LinkState;
using Step = LinkHealth::Step;

struct Row {
    Ev event;
    std::int64_t atMs;
    S state;
    int attempt;
    int capMs;  // the retry wait is a full-jitter draw in [0, capMs]; 0: no wait
    Step step;
    int server;
};

void apply(LinkHealth& h, Ev e, std::int64_t t) {
    switch (e) {
        case Ev::Wanted:
            h.Wanted(t);
            break;
        case Ev::ConnectOk:
            h.ConnectOk(t);
            break;
        case Ev::Dropped:
            h.Dropped(t);
            break;
        case Ev::Refused:
            h.ConnectRefused(t);
            break;
        case Ev::LookupSlow:
            h.LookupSlow(t);
            break;
        case Ev::OffAir:
            h.LookupOffAir(t);
            break;
        case Ev::Live:
            h.LookupLive(t);
            break;
        case Ev::Joined:
            h.RoomJoined(t);
            break;
        case Ev::JoinRefused:
            h.JoinRefused(t);
            break;
        case Ev::Probe:
            h.ProbeSent(t);
            break;
        case Ev::ProbeUnanswered:
            h.ProbeUnanswered(t);
            break;
        case Ev::Frame:
            h.FrameReceived(t);
            break;
        case Ev::Logout:
            h.Logout(t);
            break;
    }
}

// Runs `rows` once per random draw; the wait must be exactly the draw's share of the cap.
void runRows(const std::vector<Row>& rows) {
    for (const double draw : {0.0, 0.5, 0.999999}) {
        LinkHealth h([draw] { return draw; });
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Row& r = rows[i];
            apply(h, r.event, r.atMs);
            const QByteArray where = QByteArray("row ") + QByteArray::number(int(i)) + " draw " +
                                     QByteArray::number(draw);
            QVERIFY2(h.State() == r.state, where.constData());
            QVERIFY2(h.Attempt() == r.attempt, where.constData());
            QVERIFY2(h.NextStep() == r.step, where.constData());
            QVERIFY2(h.ServerIndex() == r.server, where.constData());
            if (r.step == Step::CheckLive && r.state == S::OffAir) {
                QVERIFY2(h.RetryMs() == r.capMs, where.constData());  // a fixed minute
            } else {
                QVERIFY2(h.RetryMs() == int(draw * r.capMs), where.constData());
            }
        }
    }
}

}  // namespace

class TestLinkHealth : public QObject {
    Q_OBJECT
private slots:
    // A drop backs off 1, 2, 4 ... 30 s; the rejoin resets the count and tells the gap.
    void dropBacksOffAndRejoins() {
        runRows({
            {Ev::Wanted, 0, S::Lost, 0, 0, Step::None, 0},
            {Ev::Joined, 500, S::Connected, 0, 0, Step::None, 0},
            {Ev::Frame, 10'000, S::Connected, 0, 0, Step::None, 0},
            {Ev::Dropped, 12'000, S::Reconnecting, 1, 1000, Step::Connect, 0},
            {Ev::Refused, 13'000, S::Reconnecting, 2, 2000, Step::Connect, 0},
            {Ev::ConnectOk, 15'000, S::Reconnecting, 2, 0, Step::None, 0},
            {Ev::Dropped, 15'500, S::Reconnecting, 3, 4000, Step::Connect, 0},
            {Ev::Dropped, 19'500, S::Reconnecting, 4, 8000, Step::Connect, 0},
            {Ev::Dropped, 27'500, S::Reconnecting, 5, 16000, Step::Connect, 0},
            {Ev::Dropped, 43'500, S::Reconnecting, 6, 30000, Step::Connect, 0},
            {Ev::Dropped, 73'500, S::Reconnecting, 7, 30000, Step::Connect, 0},
            {Ev::ConnectOk, 80'000, S::Reconnecting, 7, 0, Step::None, 0},
            {Ev::Live, 80'200, S::Reconnecting, 7, 0, Step::None, 0},
            {Ev::Joined, 80'400, S::Connected, 0, 0, Step::None, 0},
        });
        LinkHealth h([] { return 0.5; });
        h.Wanted(0);
        h.RoomJoined(0);
        h.FrameReceived(10'000);
        h.Dropped(12'000);
        h.ConnectRefused(20'000);
        QCOMPARE(h.TakeGapSeconds(), -1);  // nothing to tell before the rejoin
        h.RoomJoined(24'600);
        QCOMPARE(h.TakeGapSeconds(), 15);  // from the last frame, not from the drop
        QCOMPARE(h.TakeGapSeconds(), -1);  // told once
        QCOMPARE(h.Reconnects(), 1);
    }

    // Three refusals by one server: the next retry looks the servers up again and moves on.
    void threeRefusalsMoveToTheNextServer() {
        runRows({
            {Ev::Wanted, 0, S::Lost, 0, 0, Step::None, 0},
            {Ev::Joined, 0, S::Connected, 0, 0, Step::None, 0},
            {Ev::Dropped, 1000, S::Reconnecting, 1, 1000, Step::Connect, 0},
            {Ev::Refused, 2000, S::Reconnecting, 2, 2000, Step::Connect, 0},
            {Ev::Refused, 4000, S::Reconnecting, 3, 4000, Step::Connect, 0},
            {Ev::Refused, 8000, S::Reconnecting, 4, 8000, Step::Lookup, 1},
            {Ev::Refused, 16000, S::Reconnecting, 5, 16000, Step::Connect, 1},
            {Ev::ConnectOk, 17000, S::Reconnecting, 5, 0, Step::None, 1},
            {Ev::Dropped, 18000, S::Reconnecting, 6, 30000, Step::Connect, 1},
            // A connect that worked clears the count: three more are needed to move on.
            {Ev::Refused, 19000, S::Reconnecting, 7, 30000, Step::Connect, 1},
            {Ev::Refused, 20000, S::Reconnecting, 8, 30000, Step::Connect, 1},
            {Ev::Refused, 21000, S::Reconnecting, 9, 30000, Step::Lookup, 2},
        });
    }

    // A slow lookup is retried, never ended; an off-air host is checked every minute and the
    // rejoin says it is back; a logout stops everything.
    void slowLookupOffAirAndLogout() {
        runRows({
            {Ev::Wanted, 0, S::Lost, 0, 0, Step::None, 0},
            {Ev::Joined, 0, S::Connected, 0, 0, Step::None, 0},
            {Ev::Dropped, 5000, S::Reconnecting, 1, 1000, Step::Connect, 0},
            {Ev::ConnectOk, 6000, S::Reconnecting, 1, 0, Step::None, 0},
            {Ev::LookupSlow, 21000, S::Reconnecting, 2, 2000, Step::CheckLive, 0},
            {Ev::Dropped, 22000, S::Reconnecting, 3, 4000, Step::Connect, 0},
            {Ev::Refused, 23000, S::Reconnecting, 4, 8000, Step::Connect, 0},
            {Ev::LookupSlow, 40000, S::Reconnecting, 5, 16000, Step::Lookup, 0},
            {Ev::ConnectOk, 41000, S::Reconnecting, 5, 0, Step::None, 0},
            {Ev::OffAir, 42000, S::OffAir, 0, 60000, Step::CheckLive, 0},
            {Ev::OffAir, 102000, S::OffAir, 0, 60000, Step::CheckLive, 0},
            {Ev::Live, 162000, S::OffAir, 0, 0, Step::None, 0},
            {Ev::Joined, 162500, S::Connected, 0, 0, Step::None, 0},
            {Ev::Logout, 170000, S::Lost, 0, 0, Step::None, 0},
            // Nobody wants the room: a drop, a refusal or a slow lookup brings no retry.
            {Ev::Dropped, 171000, S::Lost, 0, 0, Step::None, 0},
            {Ev::Refused, 172000, S::Lost, 0, 0, Step::None, 0},
            {Ev::LookupSlow, 173000, S::Lost, 0, 0, Step::None, 0},
        });
        LinkHealth h([] { return 0.0; });
        h.Wanted(0);
        h.RoomJoined(0);
        h.Dropped(1000);
        h.LookupOffAir(3000);
        h.RoomJoined(90'000);
        QVERIFY(h.TakeBackOnAir());
        QVERIFY(!h.TakeBackOnAir());
        QCOMPARE(h.TakeGapSeconds(), -1);  // the off-air line tells that pause, not a gap
    }

    // While joined, a probe with nothing at all after it for 20 s counts as a lost link; any
    // frame answers it.
    void unansweredProbeIsALoss() {
        runRows({
            {Ev::Wanted, 0, S::Lost, 0, 0, Step::None, 0},
            {Ev::Joined, 0, S::Connected, 0, 0, Step::None, 0},
            {Ev::Probe, 60'000, S::Connected, 0, 0, Step::None, 0},
            {Ev::Frame, 61'000, S::Connected, 0, 0, Step::None, 0},
            {Ev::ProbeUnanswered, 90'000, S::Connected, 0, 0, Step::None, 0},  // it was answered
            {Ev::Probe, 120'000, S::Connected, 0, 0, Step::None, 0},
            {Ev::ProbeUnanswered, 139'000, S::Connected, 0, 0, Step::None, 0},  // not yet due
            {Ev::ProbeUnanswered, 140'000, S::Reconnecting, 1, 1000, Step::Connect, 0},
            {Ev::JoinRefused, 141'000, S::Lost, 0, 0, Step::None, 0},
        });
        LinkHealth h([] { return 0.0; });
        h.Wanted(0);
        h.RoomJoined(0);
        h.FrameReceived(50'000);
        h.ProbeSent(60'000);
        h.ProbeSent(70'000);  // a second probe does not move the first one's deadline
        QVERIFY(!h.ProbeOverdue(79'999));
        QVERIFY(h.ProbeOverdue(80'000));
        h.ProbeUnanswered(80'000);
        h.ConnectOk(81'000);
        h.RoomJoined(82'400);
        QCOMPARE(h.TakeGapSeconds(), 32);  // from the last frame at 50 s
    }

    // A probe unanswered off the air, or during the lookup after a reconnect, gives the open
    // connection up just as it does while joined: the next step is a new connection, never one
    // more lookup on the silent one.
    void silentLinkIsGivenUpInEveryState() {
        runRows({
            {Ev::Wanted, 0, S::Lost, 0, 0, Step::None, 0},
            {Ev::Joined, 0, S::Connected, 0, 0, Step::None, 0},
            {Ev::OffAir, 60'000, S::OffAir, 0, 60000, Step::CheckLive, 0},
            {Ev::Probe, 61'000, S::OffAir, 0, 60000, Step::CheckLive, 0},
            {Ev::ProbeUnanswered, 80'999, S::OffAir, 0, 60000, Step::CheckLive, 0},  // not yet
            {Ev::ProbeUnanswered, 81'000, S::Reconnecting, 1, 1000, Step::Connect, 0},
            // The new link is up; the lookup that finds the room again goes with a probe.
            {Ev::ConnectOk, 82'000, S::Reconnecting, 1, 0, Step::None, 0},
            {Ev::Probe, 82'000, S::Reconnecting, 1, 0, Step::None, 0},
            {Ev::LookupSlow, 97'000, S::Reconnecting, 2, 2000, Step::CheckLive, 0},
            {Ev::ProbeUnanswered, 102'000, S::Reconnecting, 3, 4000, Step::Connect, 0},
            // A link that is down already has nothing to give up.
            {Ev::Probe, 103'000, S::Reconnecting, 3, 4000, Step::Connect, 0},
            {Ev::ProbeUnanswered, 130'000, S::Reconnecting, 3, 4000, Step::Connect, 0},
        });
        LinkHealth h([] { return 0.0; });
        h.Wanted(0);
        h.RoomJoined(0);
        h.LookupOffAir(1000);
        h.ProbeSent(2000);
        QVERIFY(!h.ProbeUnanswered(21'999));
        QVERIFY(h.ProbeUnanswered(22'000));  // given up, though the state changed from off air
        QVERIFY(!h.LinkUp());
    }

    // "Connected since" is the last join while connected; the reconnect count and that time
    // belong to one session and start again after a logout.
    void connectedSinceAndReconnectsPerSession() {
        LinkHealth h([] { return 0.0; });
        h.Wanted(0);
        QCOMPARE(h.ConnectedSinceMs(), -1);
        h.RoomJoined(500);
        QCOMPARE(h.ConnectedSinceMs(), 500);
        h.FrameReceived(9000);
        QCOMPARE(h.ConnectedSinceMs(), 500);
        h.Dropped(10'000);
        QCOMPARE(h.ConnectedSinceMs(), -1);
        h.ConnectOk(11'000);
        QCOMPARE(h.ConnectedSinceMs(), -1);
        h.RoomJoined(12'000);
        QCOMPARE(h.ConnectedSinceMs(), 12'000);
        h.LookupOffAir(20'000);
        QCOMPARE(h.ConnectedSinceMs(), -1);
        h.RoomJoined(30'000);
        QCOMPARE(h.ConnectedSinceMs(), 30'000);
        QCOMPARE(h.Reconnects(), 2);
        h.Logout(40'000);
        QCOMPARE(h.ConnectedSinceMs(), -1);
        QCOMPARE(h.Reconnects(), 0);
        h.Wanted(50'000);
        h.RoomJoined(51'000);
        QCOMPARE(h.Reconnects(), 0);
        QCOMPARE(h.ConnectedSinceMs(), 51'000);
    }

    void names() {
        QCOMPARE(LinkStateName(LinkState::Connected), "connected");
        QCOMPARE(LinkStateName(LinkState::Reconnecting), "reconnecting");
        QCOMPARE(LinkStateName(LinkState::OffAir), "offair");
        QCOMPARE(LinkStateName(LinkState::Lost), "lost");
    }
};

QTEST_GUILESS_MAIN(TestLinkHealth)
#include "tst_link_health.moc"
