/*
 * Tests AssistantLogic's shared state and signals. It checks that Instance hands out one object to
 * every thread, that events reach a usage reporter only once one is installed, with rAid filled in
 * as "-2", and that the room and a copy of the host info are kept across a logout. It also checks
 * a take-once update-check flag and that sigslot signals call their slots on the emitting thread
 * in connection order, ignoring a repeated connection. The two helper structs record each call as
 * strings, and the tests compare those lists.
 */
#include "core/assistant_logic.h"

#include <QTest>

#include <string>
#include <thread>
#include <vector>

namespace {

// Appends each reported event's four fields to a vector the test owns; the logic takes ownership
// of the reporter itself.
struct RecordingReporter : IUsageReporter {
    std::vector<std::vector<std::string>>* calls;
    explicit RecordingReporter(std::vector<std::vector<std::string>>* c) : calls(c) {}
    void ReportEvent(const std::string& eventId, const std::string& value, const std::string& rAid,
                     const std::string& extra) override {
        calls->push_back({eventId, value, rAid, extra});
    }
};

// Deriving from has_slots lets the sigslot signals track and disconnect this receiver.
struct Receiver : sigslot::has_slots {
    std::vector<std::string> seen;
    void onMenu(int action) { seen.push_back("menu " + std::to_string(action)); }
    void onDownload(std::string url, int result) {
        seen.push_back("download " + url + " " + std::to_string(result));
    }
    void onNeedUpdate(bool needed, std::string version) {
        seen.push_back("update " + std::to_string(needed) + " " + version);
    }
};

}  // namespace

class TestAssistantLogic : public QObject {
    Q_OBJECT
private slots:
    void instanceIsOneObject() {
        AssistantLogic* first = AssistantLogic::Instance();
        QVERIFY(first != nullptr);
        QCOMPARE(AssistantLogic::Instance(), first);
        // A second thread asking later gets the same object too.
        AssistantLogic* fromThread = nullptr;
        std::thread([&] { fromThread = AssistantLogic::Instance(); }).join();
        QCOMPARE(fromThread, first);
    }

    void reportEventNeedsAReporter() {
        AssistantLogic logic;
        // This call returns quietly; calls below only has the events sent after the reporter is
        // set.
        logic.ReportEvent("clk_game_23_1", "-2", "");  // nothing installed: nothing happens

        std::vector<std::vector<std::string>> calls;
        logic.SetUsageReporter(std::make_unique<RecordingReporter>(&calls));
        logic.ReportEvent("clk_game_23_1", "10001", "");
        logic.ReportEvent("clk_game_23_2", "{\"a\":1}", "");
        QCOMPARE(calls.size(), std::size_t(2));
        // The logic takes three arguments and passes four, filling the third, rAid, with "-2".
        QCOMPARE(calls[0], (std::vector<std::string>{"clk_game_23_1", "10001", "-2", ""}));
        QCOMPARE(calls[1][0], std::string("clk_game_23_2"));
        QCOMPARE(calls[1][2], std::string("-2"));
    }

    // The login state survives a logout: the room stays until a new live state replaces it.
    void loginStateKeepsItsValues() {
        AssistantLogic logic;
        logic.SetRoom(11, 22);
        // A logout notice alone leaves the stored room and channel in place.
        logic.sigLoginStatus(kLoginStatusLoggedOut);
        int room = 0, channel = 0;
        logic.GetRoom(&room, &channel);
        QCOMPARE(room, 11);
        QCOMPARE(channel, 22);

        HostInfo info;
        info.uid = 7;
        info.nickname = "主播";
        info.cuteid = 10001;
        logic.SetHostInfo(info);
        // SetHostInfo stores a copy, so changing the local struct afterwards leaves the stored
        // nickname as it was.
        info.nickname = "changed after storing";
        QCOMPARE(logic.GetHostInfo().nickname, std::string("主播"));
        QCOMPARE(logic.GetHostInfo().cuteid, 10001);

        logic.SetUpdateCheckRequested(true);
        QVERIFY(logic.IsUpdateCheckRequested());
        // The answer takes the request back: the next check is unasked again.
        QVERIFY(logic.TakeUpdateCheckRequested());
        QVERIFY(!logic.IsUpdateCheckRequested());
        QVERIFY(!logic.TakeUpdateCheckRequested());
    }

    void signalsCarryTheirArgumentsInConnectionOrder() {
        AssistantLogic logic;
        Receiver a, b;
        logic.sigMenuAction.connect(&a, &Receiver::onMenu);
        logic.sigDownloadResult.connect(&a, &Receiver::onDownload);
        logic.sigDownloadResult.connect(&b, &Receiver::onDownload);
        // a stays connected once, so it logs the download a single time.
        logic.sigDownloadResult.connect(&a, &Receiver::onDownload);  // already there: ignored
        logic.sigNeedUpdate.connect(&b, &Receiver::onNeedUpdate);

        logic.sigMenuAction(2);
        // The worker thread emits these: the slots run there, in connection order.
        std::thread([&] {
            logic.sigDownloadResult("http://h/user/1/?format=json", 6);
            logic.sigNeedUpdate(true, "1.3");
        }).join();
        QCOMPARE(a.seen,
                 (std::vector<std::string>{"menu 2", "download http://h/user/1/?format=json 6"}));
        QCOMPARE(b.seen, (std::vector<std::string>{"download http://h/user/1/?format=json 6",
                                                   "update 1 1.3"}));
    }
};

// No GUI is needed; a core application object is enough.
QTEST_GUILESS_MAIN(TestAssistantLogic)
#include "tst_assistant_logic.moc"
