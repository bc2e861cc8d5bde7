// The worker: jobs in order on one thread, results back on the window's
// thread, failures to the right callback, nothing after stop.
#include "link.h"
#include "pty_pair.h"
#include "worker.h"

#include <QtTest>

#include <atomic>
#include <future>
#include <thread>

using vlink::Worker;

// Checks which thread jobs and callbacks run on, in what order, and what becomes of them on
// failure or stop. Each case builds a Worker around a plain QObject living on the test's thread,
// submits jobs with or without callbacks, and then waits in a QTRY macro or qWait. Those waits run
// the event loop, which is what lets queued callbacks arrive. Callbacks can therefore write plain
// locals, while state written inside jobs is atomic or under a mutex.
class TestWorker : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void jobs_run_in_order_and_results_come_home() {
        QObject window;
        Worker worker(&window);
        QList<int> got;
        QStringList failures;
        std::atomic<int> running{0};
        std::atomic<bool> overlapped{false};
        QSet<std::thread::id> job_threads;
        std::mutex m;
        bool callbacks_at_home = true;
        for (int i = 0; i < 20; ++i) {
            worker.submit(
                [&, i] {
                    // The increment returns the new count, so a second job inside this stretch at
                    // the same time would see 2.
                    if (++running > 1)
                        overlapped = true;
                    {
                        std::lock_guard g(m);
                        job_threads.insert(std::this_thread::get_id());
                    }
                    // Pauses of 0, 1 and 2 ms in turn would let a later job overtake an earlier
                    // one if more than one thread took jobs.
                    std::this_thread::sleep_for(std::chrono::milliseconds(i % 3));
                    // Counted down before the throw, so a failing job does not make the next one
                    // look like an overlap.
                    --running;
                    // True for 4, 9, 14 and 19, so four of the twenty jobs end in the failure
                    // callback.
                    if (i % 5 == 4)
                        throw vlink::LinkError(QStringLiteral("job %1 failed").arg(i));
                    return i;
                },
                [&](int r) {
                    callbacks_at_home &= QThread::currentThread() == window.thread();
                    got << r;
                },
                [&](const std::exception& e) {
                    callbacks_at_home &= QThread::currentThread() == window.thread();
                    failures << QString::fromUtf8(e.what());
                    got << -1;
                });
        }
        QTRY_COMPARE(got.size(), 20);
        // A failure appends -1 in its job's place, so one list proves the order across both kinds
        // of callback.
        QCOMPARE(got, (QList<int>{0,  1,  2,  3,  -1, 5,  6,  7,  8,  -1,
                                  10, 11, 12, 13, -1, 15, 16, 17, 18, -1}));
        QCOMPARE(failures.first(), QStringLiteral("job 4 failed"));
        QVERIFY(callbacks_at_home);
        QVERIFY(!overlapped);
        QCOMPARE(job_threads.size(), 1);
        QVERIFY(!job_threads.contains(std::this_thread::get_id()));
    }

    void jobs_without_callbacks_vanish_quietly() {
        QObject window;
        Worker worker(&window);
        std::atomic<int> ran{0};
        bool void_done = false;
        worker.submit([&] {
            ++ran;
            return 7;
        });
        // The return type is spelled out because a body that only throws would be deduced as void.
        worker.submit([&]() -> int {
            ++ran;
            throw std::runtime_error("nobody listens");
        });
        // A failure without a fail callback does not stop the next job.
        worker.submit([&] { ++ran; }, [&] { void_done = true; });
        // Only the third job's callback sets this, so with jobs run in order all three have
        // counted by then.
        QTRY_VERIFY(void_done);
        QCOMPARE(ran.load(), 3);
    }

    void a_failing_callback_is_noted_and_the_rest_go_on() {
        QObject window;
        Worker worker(&window);
        StderrCapture err;
        bool after = false;
        worker.submit([] { return 1; }, [](int) { throw std::runtime_error("bad callback"); });
        // The empty braces leave out the result callback; the job's own error goes to the failure
        // callback, which then throws a different one.
        worker.submit([]() -> int { throw vlink::LinkError("job failed"); }, {},
                      [](const std::exception&) { throw std::logic_error("bad fail"); });
        worker.post([] { throw std::out_of_range("bad post"); });
        worker.submit([] { return 2; }, [&](int) { after = true; });
        // This flag comes from the last submission, after the three failures, whose order among
        // themselves is not checked.
        QTRY_VERIFY(after);
        const QString text = err.text();
        QVERIFY2(text.contains("voren-link: std::runtime_error: bad callback\n"), qPrintable(text));
        QVERIFY2(text.contains("voren-link: std::logic_error: bad fail\n"), qPrintable(text));
        QVERIFY2(text.contains("voren-link: std::out_of_range: bad post\n"), qPrintable(text));
    }

    void posts_from_any_thread_run_at_home() {
        QObject window;
        Worker worker(&window);
        QList<int> got;
        bool at_home = true;
        std::thread other([&] {
            for (int i = 0; i < 5; ++i)
                worker.post([&, i] {
                    at_home &= QThread::currentThread() == window.thread();
                    got << i;
                });
        });
        // Joining first means all five posts are made before this thread processes events.
        other.join();
        QTRY_COMPARE(got, (QList<int>{0, 1, 2, 3, 4}));
        QVERIFY(at_home);
    }

    void nothing_runs_after_stop() {
        QObject window;
        Worker worker(&window);
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::atomic<bool> started{false}, queued_ran{false};
        bool delivered = false, posted = false;
        worker.submit(
            [&] {
                started = true;
                released.wait();
                return 1;
            },
            [&](int) { delivered = true; });
        worker.submit([&] { queued_ran = true; });
        // Ensures that stop() meets one job in progress, not two still waiting in the queue.
        while (!started) // no event processing here: the post below must stay queued
            std::this_thread::yield();
        worker.post([&] { posted = true; });
        // The first job is still blocked here and is released only below, so a stop() that waited
        // for it would hang.
        worker.stop();
        QVERIFY(worker.stopped());
        // The job now finishes with a result after the stop, and that result must not be
        // delivered.
        release.set_value();
        worker.submit([&] { queued_ran = true; });
        worker.post([&] { posted = true; });
        // Runs the event loop for a while, so that anything wrongly let through has time to show.
        QTest::qWait(200);
        QVERIFY(!delivered);
        QVERIFY(!queued_ran);
        QVERIFY(!posted);
    }

    void a_job_blocked_on_the_link_ends_when_the_link_closes() {
        PtyPair pty;
        vlink::Link link;
        link.open(pty.device());
        // Takes the line sent on opening, so the next line read is the job's request.
        QCOMPARE(pty.read_line(), QByteArray("V1\r"));
        QString failure;
        {
            QObject window;
            Worker worker(&window);
            worker.submit([&] { return link.demand("status", {}, 60.0); }, {},
                          [&](const std::exception& e) { failure = e.what(); });
            // Once the request has arrived, the job is known to be inside demand(), so the close
            // below interrupts a call already under way.
            QVERIFY(!pty.read_line().isNull());
            link.close();
            QTRY_COMPARE(failure, QStringLiteral("status: gone"));
        } // joins at once
    }
};

QTEST_GUILESS_MAIN(TestWorker)
#include "tst_worker.moc"
