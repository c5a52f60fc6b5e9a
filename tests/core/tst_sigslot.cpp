// The signal facility: order, idempotent connect, calls on the emitting thread, and receivers that
// die (on the same or another thread) while signals fire.

#include "core/sigslot.h"
#include "core/xsignals.h"

#include <QTest>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Recorder : sigslot::has_slots {
    explicit Recorder(std::vector<std::string>* log, std::string name)
        : log(log), name(std::move(name)) {}
    ~Recorder() override { disconnect_all(); }
    void onInt(int v) { log->push_back(name + ":" + std::to_string(v)); }
    void onOther(int v) { log->push_back(name + "-other:" + std::to_string(v)); }
    void onThree(int a, std::string b, double c) {
        log->push_back(name + ":" + std::to_string(a) + b + std::to_string(int(c)));
    }
    void onThread(int) { thread = std::this_thread::get_id(); }
    std::vector<std::string>* log;
    std::string name;
    std::thread::id thread;
};

struct SelfDeleting : sigslot::has_slots {
    void onInt(int) { delete this; }
};

struct Counter : sigslot::has_slots {
    ~Counter() override {
        disconnect_all();
        alive = false;
    }
    void onInt(int) {
        // A call into a receiver that is being destroyed would see alive == false.
        if (!alive) failures.fetch_add(1);
        calls.fetch_add(1);
    }
    std::atomic<bool> alive{true};
    static std::atomic<int> failures;
    static std::atomic<int> calls;
};
std::atomic<int> Counter::failures{0};
std::atomic<int> Counter::calls{0};

using IntSignal = xsignals::signal<void(int)>;

}  // namespace

class TestSigslot : public QObject {
    Q_OBJECT
private slots:
    void callsInConnectionOrderOnce() {
        std::vector<std::string> log;
        Recorder a(&log, "a"), b(&log, "b");
        IntSignal sig;
        sig.connect(&b, &Recorder::onInt);
        sig.connect(&a, &Recorder::onInt);
        sig.connect(&b, &Recorder::onInt);  // already connected: no second call
        sig.connect(&b, &Recorder::onOther);
        sig.fire(7);
        QCOMPARE(log, (std::vector<std::string>{"b:7", "a:7", "b-other:7"}));
        sig.disconnect(&b);
        log.clear();
        sig(8);
        QCOMPARE(log, (std::vector<std::string>{"a:8"}));
    }

    void xsignalsWrapsThreeArguments() {
        std::vector<std::string> log;
        Recorder a(&log, "a");
        xsignals::signal<void(int, std::string, double)> sig;
        sig.connect(&a, &Recorder::onThree);
        sig.fire(1, "x", 2.0);
        QCOMPARE(log, (std::vector<std::string>{"a:1x2"}));
    }

    void slotRunsOnEmittingThread() {
        std::vector<std::string> log;
        Recorder a(&log, "a");
        IntSignal sig;
        sig.connect(&a, &Recorder::onThread);
        std::thread t([&] { sig.fire(1); });
        const auto emitter = t.get_id();
        t.join();
        QCOMPARE(a.thread, emitter);
    }

    void deadReceiversAreSkippedAndEitherSideMayGoFirst() {
        std::vector<std::string> log;
        IntSignal sig;
        {
            Recorder gone(&log, "gone");
            sig.connect(&gone, &Recorder::onInt);
        }
        Recorder kept(&log, "kept");
        sig.connect(&kept, &Recorder::onInt);
        sig.fire(1);
        QCOMPARE(log, (std::vector<std::string>{"kept:1"}));
        QCOMPARE(sig.connection_count(), std::size_t(1));

        // The signal may die first; the receiver's destruction later touches nothing of it.
        auto shortLived = std::make_unique<IntSignal>();
        shortLived->connect(&kept, &Recorder::onInt);
        shortLived.reset();
    }

    void receiverMayDeleteItselfInItsSlot() {
        std::vector<std::string> log;
        IntSignal sig;
        auto* self = new SelfDeleting;
        Recorder after(&log, "after");
        sig.connect(self, &SelfDeleting::onInt);
        sig.connect(&after, &Recorder::onInt);
        sig.fire(3);
        sig.fire(4);  // the deleted receiver is skipped now
        QCOMPARE(log, (std::vector<std::string>{"after:3", "after:4"}));
    }

    // One thread emits without pause while this thread creates, connects and destroys receivers.
    // No call may reach a receiver that is being or has been destroyed.
    void receiverDestroyedOnAnotherThreadWhileEmitting() {
        IntSignal sig;
        std::atomic<bool> stop{false};
        std::thread emitter([&] {
            int i = 0;
            while (!stop.load()) sig.fire(i++);
        });
        for (int round = 0; round < 2000; ++round) {
            auto c = std::make_unique<Counter>();
            sig.connect(c.get(), &Counter::onInt);
            if (round % 7 == 0) std::this_thread::yield();
            if (round % 50 == 0) {
                // Now and then let the emitter reach this receiver first, so the destruction below
                // races a live emission however the threads are scheduled (a slow sanitizer build
                // could otherwise finish every round before the emitter calls anyone).
                const int before = Counter::calls.load();
                for (int spin = 0; spin < 1000000 && Counter::calls.load() == before; ++spin)
                    std::this_thread::yield();
            }
            c.reset();
        }
        stop = true;
        emitter.join();
        QCOMPARE(Counter::failures.load(), 0);
        QVERIFY(Counter::calls.load() > 0);
        QCOMPARE(sig.connection_count(), std::size_t(0));
    }

    // A slot that connects another receiver does not see it called in the same emission.
    void connectingDuringEmitTakesEffectNextTime() {
        std::vector<std::string> log;
        Recorder late(&log, "late");
        IntSignal sig;
        struct Connector : sigslot::has_slots {
            IntSignal* sig;
            Recorder* late;
            void onInt(int) { sig->connect(late, &Recorder::onInt); }
        } connector;
        connector.sig = &sig;
        connector.late = &late;
        sig.connect(&connector, &Connector::onInt);
        sig.fire(1);
        QVERIFY(log.empty());
        sig.fire(2);
        QCOMPARE(log, (std::vector<std::string>{"late:2"}));
    }
};

QTEST_GUILESS_MAIN(TestSigslot)
#include "tst_sigslot.moc"
