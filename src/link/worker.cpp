#include "worker.h"

#include "link.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace vlink {

namespace {

// How long the destructor waits before saying that it is still waiting.
constexpr auto JOIN_WAIT = std::chrono::seconds(5);

void run_guarded(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        note(describe(e));
    } catch (...) {
        note(QStringLiteral("a callback failed with an unknown error"));
    }
}

} // namespace

class WorkerImpl {
public:
    struct Job {
        std::function<std::function<void()>()> run;
        Fail fail;
    };
    // Shared with the thread, so a thread that had to be let go never
    // touches freed state.
    struct Shared {
        std::mutex m;
        std::condition_variable cv;
        std::deque<Job> jobs;
        bool stop = false;
        std::atomic<bool> alive{true};
        QPointer<QObject> window;
        // Results wait here rather than inside Qt's posted event: Qt's own
        // queue lock is invisible to race checkers, this one is not, so the
        // hand-over from the worker thread is ordered where it can be seen.
        std::mutex out_m;
        std::deque<std::function<void()>> out;

        void deliver(std::function<void()> fn, const std::shared_ptr<Shared>& self) {
            QObject* w = window.data();
            if (!w || !alive)
                return;
            {
                std::lock_guard g(out_m);
                out.push_back(std::move(fn));
            }
            // One posted call per result keeps them in the order they came.
            QMetaObject::invokeMethod(
                w, [self] { self->run_next(); }, Qt::QueuedConnection);
        }

        void run_next() {
            std::function<void()> fn;
            {
                std::lock_guard g(out_m);
                if (out.empty())
                    return;
                fn = std::move(out.front());
                out.pop_front();
            }
            if (alive)
                run_guarded(fn);
        }
    };

    static void loop(std::shared_ptr<Shared> sh) {
        for (;;) {
            Job job;
            {
                std::unique_lock l(sh->m);
                sh->cv.wait(l, [&] { return sh->stop || !sh->jobs.empty(); });
                if (sh->stop)
                    return;
                job = std::move(sh->jobs.front());
                sh->jobs.pop_front();
            }
            std::function<void()> result;
            try {
                result = job.run();
            } catch (const std::exception&) {
                if (job.fail) {
                    result = [fail = std::move(job.fail), error = std::current_exception()] {
                        try {
                            std::rethrow_exception(error);
                        } catch (const std::exception& e) {
                            fail(e);
                        }
                    };
                }
            } catch (...) {
                note(QStringLiteral("a job failed with an unknown error"));
            }
            if (result)
                sh->deliver(std::move(result), sh);
        }
    }

    std::shared_ptr<Shared> sh = std::make_shared<Shared>();
    std::thread thread;
    std::future<void> ended;
};

Worker::Worker(QObject* window) : _d(std::make_unique<WorkerImpl>()) {
    _d->sh->window = window;
    std::promise<void> ended;
    _d->ended = ended.get_future();
    _d->thread = std::thread([sh = _d->sh, ended = std::move(ended)]() mutable {
        WorkerImpl::loop(sh);
        ended.set_value();
    });
}

Worker::~Worker() {
    stop();
    // A job still running has been told to give up (`stopped`) and is waited
    // for however long it takes: a thread left behind would go on running
    // closures that point into the window being destroyed.
    if (_d->ended.wait_for(JOIN_WAIT) != std::future_status::ready)
        note(QStringLiteral("waiting for a job that has not noticed the window closing"));
    _d->thread.join();
}

void Worker::_submit(std::function<std::function<void()>()> job, Fail fail) {
    {
        std::lock_guard g(_d->sh->m);
        if (_d->sh->stop)
            return;
        _d->sh->jobs.push_back(WorkerImpl::Job{std::move(job), std::move(fail)});
    }
    _d->sh->cv.notify_one();
}

void Worker::post(std::function<void()> fn) {
    if (fn)
        _d->sh->deliver(std::move(fn), _d->sh);
}

void Worker::stop() {
    std::deque<WorkerImpl::Job> abandoned;
    {
        std::lock_guard g(_d->sh->m);
        _d->sh->stop = true;
        _d->sh->alive = false;
        abandoned.swap(_d->sh->jobs);
    }
    std::deque<std::function<void()>> undelivered;
    {
        std::lock_guard g(_d->sh->out_m);
        undelivered.swap(_d->sh->out);
    }
    _d->sh->cv.notify_all();
}

bool Worker::stopped() const {
    return !_d->sh->alive;
}

} // namespace vlink
