// The owned worker thread: its name, the stop flag its body waits on, and the bounded stop that
// detaches (never kills) a body that does not end.
#include "worker/worker_thread.h"

#include <QTest>

#include <future>
#include <memory>
#include <pthread.h>
#include <string>

class TestWorkerThread : public QObject {
    Q_OBJECT

private slots:
    // A body that waits a long time ends as soon as it is asked to; the thread carries its name
    // (cut to what the system keeps) and may be started again afterwards with a fresh flag.
    void stopEndsAWaitingBodyAndAllowsARestart() {
        struct Case {
            const char* name;
            const char* seen;
        };
        const Case cases[] = {
            {"qx-link", "qx-link"},
            {"qx-a-very-long-thread-name", "qx-a-very-long-"},
        };
        WorkerThread worker;
        for (const Case& c : cases) {
            std::promise<std::string> named;
            std::promise<bool> woke;
            QVERIFY(worker.start(c.name, [&] {
                char buffer[16] = {};
                pthread_getname_np(pthread_self(), buffer, sizeof buffer);
                named.set_value(buffer);
                woke.set_value(worker.waitFor(std::chrono::hours(1)));
            }));
            QVERIFY(worker.running());
            QVERIFY(!worker.start(c.name, [] {}));  // one thread at a time
            QCOMPARE(named.get_future().get(), std::string(c.seen));
            QVERIFY(!worker.stopRequested());
            QVERIFY(worker.stop());
            QVERIFY(woke.get_future().get());  // the wait ended on the stop request
            QVERIFY(!worker.running());
            QVERIFY(worker.stop());  // nothing left to stop
        }
    }

    // The owner's own wait is woken through the hook, after the flag is set.
    void stopWakesTheOwnersOwnWait() {
        std::mutex mutex;
        std::condition_variable cv;
        WorkerThread worker;
        worker.start("qx-test", [&] {
            std::unique_lock<std::mutex> lock(mutex);
            cv.wait(lock, [&] { return worker.stopRequested(); });
        });
        QVERIFY(worker.stop(WorkerThread::kDefaultStopWait, [&] {
            std::lock_guard<std::mutex> lock(mutex);
            cv.notify_all();
        }));
    }

    // A body that ignores the flag is detached when the bound passes; it still finishes later
    // with its flag readable, and the owner can start a new thread meanwhile.
    void aBodyThatDoesNotEndIsDetached() {
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        // Owned by the detached body too, which may still be inside set_value when we wake.
        auto finished = std::make_shared<std::promise<void>>();
        std::future<void> done = finished->get_future();
        auto* worker = new WorkerThread;
        worker->start("qx-stuck", [released, finished] {
            released.wait();
            finished->set_value();
        });
        QVERIFY(!worker->stop(std::chrono::milliseconds(20)));
        QVERIFY(!worker->running());
        std::promise<void> second;
        QVERIFY(worker->start("qx-next", [&second] { second.set_value(); }));
        second.get_future().wait();
        delete worker;  // the detached body must not need its owner any more
        release.set_value();
        done.wait();
    }
};

QTEST_GUILESS_MAIN(TestWorkerThread)
#include "tst_worker_thread.moc"
